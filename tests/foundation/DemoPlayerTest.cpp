/*
 * Tests the built-in demo player on a manual event loop, whose virtual time moves only when a test
 * calls `advance`. Requests go through `perform`, mostly by way of the fixture's `ask`, and come
 * back as text as a script would get it, while track changes reach a handler through a timer on
 * the same loop. The loop must be installed before the player is built and replaced after the
 * player is gone. Further tests check the shipped playlist and its covers, and the script service
 * under a locale with decimal commas.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <locale>
#include <stdexcept>

#include "platform/DemoPlayer.h"
#include "platform/Resources.h"

namespace {

using platform::DemoPlayer;
using platform::ManualEventLoop;
using platform::PlayerCommand;
using platform::PlayerRequest;
using platform::RunLoop;

// The built-in playlist: 32.0 s, 27.5 s and 36.25 s.
constexpr double kFirst = 32.0;
constexpr double kSecond = 27.5;
// One round of the playlist, 95.75 s, after which the player is back at the start of the first
// track.
constexpr double kCycle = 32.0 + 27.5 + 36.25;

// Turns "%20" back into a space. The check on `i + 2` makes sure that two digits follow, so a '%'
// at the very end is copied as it stands; two characters that are not hexadecimal make `stoi`
// throw.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

class DemoPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `RunLoop` owns the loop and `loop_` only borrows it. The cast holds because `install` hands
    // back the loop just given to it.
    loop_ =
        static_cast<ManualEventLoop*>(RunLoop::main().install(std::make_unique<ManualEventLoop>()));
    player_ = std::make_unique<DemoPlayer>();
  }
  void TearDown() override {
    // The player goes first, while the loop that carries its timer still exists. The fresh loop
    // then keeps timers and virtual time from reaching the next test.
    player_.reset();
    RunLoop::main().install(std::make_unique<ManualEventLoop>());
  }

  // Fails the test unless the request gave a result and no error, so it suits only requests that
  // must succeed. An empty optional then means a result without text, which differs from an empty
  // text.
  std::optional<std::string> ask(PlayerCommand command, double position = 0.0) {
    const auto outcome = player_->perform(PlayerRequest{command, position});
    EXPECT_TRUE(outcome.descriptor.has_value());
    EXPECT_FALSE(outcome.error.has_value());
    return outcome.descriptor ? outcome.descriptor->stringValue : std::nullopt;
  }
  std::string title() { return ask(PlayerCommand::GetTitle).value_or("(none)"); }
  std::string volume() { return ask(PlayerCommand::GetSoundVolume).value_or("(none)"); }
  // Builds its own request because the volume travels in a field that `ask` does not fill.
  std::optional<std::string> setVolume(int volume) {
    PlayerRequest request{PlayerCommand::SetSoundVolume};
    request.volume = volume;
    const auto outcome = player_->perform(request);
    EXPECT_TRUE(outcome.descriptor.has_value());
    return outcome.descriptor ? outcome.descriptor->stringValue : std::nullopt;
  }
  std::string position() { return ask(PlayerCommand::GetPosition).value_or("(none)"); }

  ManualEventLoop* loop_ = nullptr;
  std::unique_ptr<DemoPlayer> player_;
};

TEST_F(DemoPlayerTest, PlaysTheFirstTrackFromItsStartAndAnswersLikeThePlayer) {
  EXPECT_EQ(ask(PlayerCommand::GetPlayerState), "kPSP");
  EXPECT_EQ(ask(PlayerCommand::GetArtist), "Nora Vale");
  EXPECT_EQ(title(), "Harbour Lights");
  EXPECT_EQ(ask(PlayerCommand::GetAlbum), "Low Tide");
  // The duration is whole milliseconds, while positions are seconds with at least one decimal.
  EXPECT_EQ(ask(PlayerCommand::GetDuration), "32000");
  EXPECT_EQ(position(), "0.0");
  // It has no window of its own: a name, but nothing to bring forward.
  EXPECT_EQ(ask(PlayerCommand::GetName), "Audrix");
  EXPECT_EQ(ask(PlayerCommand::GetRaisable), "false");
  EXPECT_EQ(ask(PlayerCommand::Activate), std::nullopt);
  loop_->advance(12.5);
  EXPECT_EQ(position(), "12.5");
  // 12.5004 s comes out as 12.500, and the zeros at the end are dropped.
  loop_->advance(0.0004);  // positions are given to the millisecond
  EXPECT_EQ(position(), "12.5");
  for (const auto command : {PlayerCommand::Play, PlayerCommand::Pause, PlayerCommand::NextTrack,
                             PlayerCommand::PreviousTrack, PlayerCommand::SetPosition}) {
    EXPECT_EQ(ask(command), std::nullopt) << "commands give a result without text";
  }
}

TEST_F(DemoPlayerTest, PauseStandsStillAndPlayGoesOn) {
  loop_->advance(5.0);
  ask(PlayerCommand::Pause);
  // Differs from the playing state only in the case of its last letter, so the comparison must be
  // exact.
  EXPECT_EQ(ask(PlayerCommand::GetPlayerState), "kPSp");
  loop_->advance(100.0);
  EXPECT_EQ(position(), "5.0");
  EXPECT_EQ(title(), "Harbour Lights");
  ask(PlayerCommand::Play);
  loop_->advance(2.25);
  EXPECT_EQ(position(), "7.25");
}

// A time since the start of the first track, with the track index and the position in it that must
// be reached by then.
struct ElapsedCase {
  const char* name;
  double elapsed;
  std::size_t index;
  double position;
};

class DemoPlayerElapsed : public DemoPlayerTest,
                          public ::testing::WithParamInterface<ElapsedCase> {};

TEST_P(DemoPlayerElapsed, EndsOfTracksLeadToTheNextAndTheLastBackToTheFirst) {
  // In one jump and in many small steps alike.
  loop_->advance(GetParam().elapsed);
  EXPECT_EQ(player_->currentIndex(), GetParam().index);
  EXPECT_NEAR(player_->position(), GetParam().position, 1e-6);

  // The second player is built after the first jump, so its track starts at `start` rather than at
  // 0. Asking for the position before each step shows that queries on the way do not shift the
  // outcome.
  auto stepped = std::make_unique<DemoPlayer>();
  const double start = loop_->now();
  player_.reset();
  for (double t = 0.0; t + 0.7 < GetParam().elapsed; t += 0.7) {
    stepped->position();
    loop_->advance(0.7);
  }
  // Makes up the rest, so that both players are measured after the same time. For 32 s the loop
  // takes 45 steps, 31.5 s in all, and this adds the last 0.5 s.
  loop_->advance(start + GetParam().elapsed - loop_->now());
  EXPECT_EQ(stepped->currentIndex(), GetParam().index);
  EXPECT_NEAR(stepped->position(), GetParam().position, 1e-6);
}

// The exact end belongs to the next track at 0.0, not to the old one at its full length.
// `ManyRounds` is 7 × 95.75 + 32 + 4 = 706.25 s: seven full rounds, the first track, then 4 s of
// the second.
INSTANTIATE_TEST_SUITE_P(
    Table, DemoPlayerElapsed,
    ::testing::Values(ElapsedCase{"JustBeforeTheEnd", kFirst - 0.5, 0, kFirst - 0.5},
                      ElapsedCase{"ExactlyAtTheEnd", kFirst, 1, 0.0},
                      ElapsedCase{"IntoTheSecond", kFirst + 3.0, 1, 3.0},
                      ElapsedCase{"IntoTheThird", kFirst + kSecond + 1.0, 2, 1.0},
                      ElapsedCase{"WrapToTheFirst", kCycle + 2.0, 0, 2.0},
                      ElapsedCase{"ManyRounds", 7 * kCycle + kFirst + 4.0, 1, 4.0}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(DemoPlayerTest, SeekingClampsIntoTheTrack) {
  ask(PlayerCommand::SetPosition, 10.25);
  EXPECT_EQ(position(), "10.25");
  ask(PlayerCommand::SetPosition, -5.0);
  EXPECT_EQ(position(), "0.0");
  ask(PlayerCommand::SetPosition, 1000.0);  // the end of the track: the next one starts
  EXPECT_EQ(title(), "Slow Satellites");
  EXPECT_EQ(position(), "0.0");

  // Sent without `ask`, which would fail the test on an error. A position that is not a number
  // cannot be clamped, so it must be refused.
  const auto nan = player_->perform({PlayerCommand::SetPosition, std::nan("")});
  EXPECT_FALSE(nan.descriptor.has_value());
  EXPECT_TRUE(nan.error.has_value());
}

TEST_F(DemoPlayerTest, NextAndPreviousWrapStartFromZeroAndKeepTheState) {
  loop_->advance(10.0);
  ask(PlayerCommand::Pause);
  // Back from the first track leads to the last. The two steps forward below then pass the first
  // and reach the second, with the state still paused.
  ask(PlayerCommand::PreviousTrack);
  EXPECT_EQ(title(), "Glasshouse Weather");
  EXPECT_EQ(position(), "0.0");
  EXPECT_EQ(ask(PlayerCommand::GetPlayerState), "kPSp");
  ask(PlayerCommand::NextTrack);
  ask(PlayerCommand::NextTrack);
  EXPECT_EQ(title(), "Slow Satellites");
  EXPECT_EQ(ask(PlayerCommand::GetDuration), "27500");
}

TEST_F(DemoPlayerTest, KeepsItsVolumeWithinRangeWhateverTheTrackAndState) {
  EXPECT_EQ(volume(), "50");
  EXPECT_EQ(setVolume(55), std::nullopt) << "a command gives a result without text";
  EXPECT_EQ(volume(), "55");
  ask(PlayerCommand::NextTrack);
  ask(PlayerCommand::Pause);
  loop_->advance(kCycle);
  EXPECT_EQ(volume(), "55");
  // Another caller's script may carry any integer; the player keeps to its range.
  setVolume(140);
  EXPECT_EQ(volume(), "100");
  setVolume(-5);
  EXPECT_EQ(volume(), "0");
  setVolume(100);
  EXPECT_EQ(volume(), "100");
}

TEST_F(DemoPlayerTest, EachTrackAnswersItsOwnAlbumAndOneWithoutAnEmptyText) {
  // Two tracks only, the second without its last field, the album, which is then empty. The second
  // `NextTrack` below wraps back to the first.
  player_ = std::make_unique<DemoPlayer>(DemoPlayer::Clock{},
                                         std::vector<platform::DemoTrack>{
                                             {"A", "One", 20000, "demo/cover-1.png", "First"},
                                             {"B", "Two", 20000, "demo/cover-2.png"},
                                         });
  EXPECT_EQ(ask(PlayerCommand::GetAlbum), "First");
  ask(PlayerCommand::NextTrack);
  EXPECT_EQ(ask(PlayerCommand::GetAlbum), "");
  ask(PlayerCommand::NextTrack);
  EXPECT_EQ(ask(PlayerCommand::GetAlbum), "First");
}

TEST_F(DemoPlayerTest, ARequestOutsideTheVocabularyIsAnError) {
  // A value that is no enumerator, so `perform` must cope with any number and not rely on the
  // enum's names.
  const auto outcome = player_->perform({static_cast<PlayerCommand>(999)});
  EXPECT_FALSE(outcome.descriptor.has_value());
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(std::get<std::int64_t>(*outcome.error->find("number")), -1708);
}

TEST_F(DemoPlayerTest, ArtworkIsAFileAddressInTheResourceFolder) {
  // The space in the folder's name has to come out as %20. The player was built before this call,
  // so the folder must be looked up when the artwork is asked for.
  platform::setResourceDirectory("/opt/melo bar/share");
  const auto first = ask(PlayerCommand::GetArtworkUrl);
  ask(PlayerCommand::NextTrack);
  const auto second = ask(PlayerCommand::GetArtworkUrl);
  // The folder is a setting of the whole process; it is put back before the checks so that later
  // tests do not inherit it.
  platform::setResourceDirectory({});
  EXPECT_EQ(first, "file:///opt/melo%20bar/share/demo/cover-1.png");
  EXPECT_EQ(second, "file:///opt/melo%20bar/share/demo/cover-2.png");
}

TEST_F(DemoPlayerTest, ArtworkAddressesFindTheCoversInTheBuiltResourceFolder) {
  platform::setResourceFolder(MELOBAR_DATA_SUBDIR);  // as the program names its folder
  for (std::size_t i = 0; i < platform::demoPlaylist().size(); ++i) {
    const auto url = ask(PlayerCommand::GetArtworkUrl).value_or("");
    ASSERT_TRUE(url.starts_with("file:///")) << url;
    EXPECT_TRUE(std::filesystem::is_regular_file(percentDecoded(url.substr(7)))) << url;
    ask(PlayerCommand::NextTrack);
  }
  platform::setResourceFolder({});
}

// Looks in the source folder, so a cover that was never added is noticed even apart from the built
// resource folder.
TEST(DemoPlaylist, EveryTrackHasAnAlbumAndACoverThatShipsWithTheProgram) {
  ASSERT_GE(platform::demoPlaylist().size(), 3u);
  for (const auto& track : platform::demoPlaylist()) {
    EXPECT_FALSE(track.album.empty()) << track.title;
    EXPECT_GE(track.durationMilliseconds, 20000);
    EXPECT_LE(track.durationMilliseconds, 40000);
    const auto cover =
        std::filesystem::path(MELOBAR_SOURCE_DIR) / "Melobar" / "resources" / track.artworkFile;
    EXPECT_TRUE(std::filesystem::is_regular_file(cover)) << cover;
  }
}

// Notes the title at each announcement. The handler queries the player from inside its own
// callback, so the player must allow that and must have moved on to the new track first.
class DemoChangeHandlerTest : public DemoPlayerTest {
 protected:
  void SetUp() override {
    DemoPlayerTest::SetUp();
    player_->setChangeHandler([this] {
      announced_.push_back(title());  // the player already shows the new track
    });
  }
  std::vector<std::string> announced_;
};

TEST_F(DemoChangeHandlerTest, AnnouncesEveryEndOfTrackWhenItHappens) {
  loop_->advance(kFirst - 0.001);
  EXPECT_TRUE(announced_.empty());
  loop_->advance(0.001);
  EXPECT_EQ(announced_, (std::vector<std::string>{"Slow Satellites"}));
  // 64.75 s in one jump pass two ends of track. Each title is read as its end happens; announcing
  // only after the jump would give "Harbour Lights" twice.
  loop_->advance(kSecond + 36.25 + 1.0);
  EXPECT_EQ(announced_,
            (std::vector<std::string>{"Slow Satellites", "Glasshouse Weather", "Harbour Lights"}));
}

TEST_F(DemoChangeHandlerTest, CommandsAreNotAnnouncedAndReArmTheTimer) {
  loop_->advance(20.0);
  // The seek leaves 30 s to play, so the end comes at 50 s of virtual time instead of 32. The next
  // advance stops half a second before it.
  ask(PlayerCommand::SetPosition, 2.0);  // the end moves 18 s later
  loop_->advance(kFirst - 2.0 - 0.5);
  EXPECT_TRUE(announced_.empty());
  loop_->advance(0.5);
  EXPECT_EQ(announced_.size(), 1u);

  // Goes from the second track to the third without an announcement, which is why "Glasshouse
  // Weather" is absent from the final list.
  ask(PlayerCommand::NextTrack);
  ask(PlayerCommand::Pause);
  setVolume(20);
  loop_->advance(1000.0);
  EXPECT_EQ(announced_.size(), 1u);
  EXPECT_EQ(loop_->timerCount(), 0u);  // nothing to wait for while paused
  ask(PlayerCommand::Play);
  loop_->advance(36.25);
  EXPECT_EQ(announced_, (std::vector<std::string>{"Slow Satellites", "Harbour Lights"}));
}

TEST_F(DemoChangeHandlerTest, AChangeNoticedByAQueryFirstIsStillAnnounced) {
  // A refresh timer due at the same moment, created first, reads the player before the end
  // of track timer fires: the change must not get lost.
  player_->setChangeHandler({});
  auto refresh = platform::Timer::scheduledTimer(
      kFirst, [this] { position(); }, false);
  player_->setChangeHandler([this] { announced_.push_back(title()); });
  loop_->advance(kFirst);
  EXPECT_EQ(announced_, (std::vector<std::string>{"Slow Satellites"}));
}

TEST_F(DemoChangeHandlerTest, AnEmptyHandlerEndsTheAnnouncements) {
  player_->setChangeHandler({});
  EXPECT_EQ(loop_->timerCount(), 0u);
  loop_->advance(kCycle);
  EXPECT_TRUE(announced_.empty());
}

TEST(DemoScriptService, AnswersGuardedScriptsWithPointDecimalsUnderAGermanLocale) {
  RunLoop::main().install(std::make_unique<ManualEventLoop>());
  // A copy of the current global locale, to be put back after the calls.
  std::locale previous;
  try {
    // The constructor throws when the system lacks the locale; the test is then skipped with the
    // global locale untouched.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  const std::string guard =
      "if application \"Audrix\" is running then tell application \"Audrix\" to ";
  auto service = platform::makeDemoScriptService();
  const auto seek = service->execute(guard + "set player position to 12.5");
  const auto position = service->execute(guard + "get player position");
  const auto title = service->execute(guard + "get name of current track");
  // Both the C++ and the C locale are put back before the assertions, since a failing
  // `ASSERT_TRUE` leaves the test at once.
  std::locale::global(previous);
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(seek.descriptor && position.descriptor && title.descriptor);
  EXPECT_FALSE(seek.descriptor->stringValue.has_value());
  EXPECT_EQ(position.descriptor->stringValue, "12.5");
  EXPECT_EQ(title.descriptor->stringValue, "Harbour Lights");
}

}  // namespace
