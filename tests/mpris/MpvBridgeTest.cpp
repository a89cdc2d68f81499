// The bridge against a real player: mpv with mpv-mpris on a private bus, playing tagged files
// made for the test. playerctl, another MPRIS client, must see what the bridge read.
#include <sdbus-c++/sdbus-c++.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "Audrix/Audrix.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"
#include "platform/MprisPlayer.h"
#include "platform/NotificationCenter.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Callers pass only the subcommand and its arguments, such as {"position"}. A nullopt result
// equals no expected text, so a comparison with one fails without a separate check.
std::optional<std::string> playerctl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"playerctl", "--player=mpv"});
  return outputOf(std::move(arguments));
}

std::optional<std::string> playerctlMetadata(const std::string& key) {
  return playerctl({"metadata", key});
}

// Gives each test a fresh mpv and a bridge installed as the script service, through which the
// Audrix calls reach that mpv. Tests start once the first title has come through the bridge, so
// they can rely on a known track.
class MpvBridgeTest : public MprisBusTest {
 protected:
  void SetUp() override {
    // The base goes first, since mpv is given the folder of its bus.
    MprisBusTest::SetUp();
    // Only the first track names an album; the volume and album test relies on that to see the
    // album go away on skipping.
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"First Song", "The Band", 30, "Low Tide"},
                                      {"Second Song", "Other Artist", 30},
                                      {"Third Song", "The Band", 30}},
        bus.folder(), startPaused());
    service = platform::makeMprisScriptService({});
    ASSERT_TRUE(service);
    platform::setScriptService(service);
    ASSERT_TRUE(titleBecomes("First Song")) << "mpv never reported its first track";
  }
  void TearDown() override {
    // The service is uninstalled before the fixture lets go of it, and mpv ends last. GoogleTest
    // runs TearDown after a failed assertion in SetUp as well, so the pointers may still be null
    // here.
    platform::setScriptService(nullptr);
    service.reset();
    mpv.reset();
  }
  // SetUp asks this when it starts mpv, so a derived fixture can override it to begin paused.
  virtual bool startPaused() const { return false; }

  // Reads the title through the bridge, not playerctl, so success means that the bridge itself has
  // taken in the change.
  bool titleBecomes(const std::string& title, milliseconds within = seconds(10)) {
    return pumpUntil([&] { return Audrix::currentTrack()->title() == title; }, within);
  }
  // Runs playerctl again on each check, because mpv may take a moment to act on a command.
  bool playerctlSays(std::vector<std::string> arguments, const std::string& expected) {
    return pumpUntil([&] { return playerctl(arguments) == expected; }, seconds(10));
  }

  std::unique_ptr<MpvPlayer> mpv;
  std::shared_ptr<platform::ScriptService> service;
};

TEST_F(MpvBridgeTest, ReadsTheTrackAndStateAndPlayerctlAgrees) {
  auto track = Audrix::currentTrack();
  EXPECT_EQ(Audrix::playerState(), PlayerState::playing);
  EXPECT_EQ(playerctl({"status"}), "Playing");

  EXPECT_EQ(track->artist(), "The Band");
  EXPECT_EQ(track->artworkUrl(), mpv->coverUrl());
  EXPECT_EQ(playerctlMetadata("xesam:title"), track->title());
  EXPECT_EQ(playerctlMetadata("xesam:artist"), track->artist());
  EXPECT_EQ(playerctlMetadata("mpris:artUrl"), track->artworkUrl());

  EXPECT_DOUBLE_EQ(track->duration(), 30.0);
  // MPRIS counts lengths in microseconds: the 30 s the bridge reports are 30000000 here.
  EXPECT_EQ(playerctlMetadata("mpris:length"), "30000000");

  const double position = track->position();
  const auto reported = playerctl({"position"});
  ASSERT_TRUE(reported);
  EXPECT_GT(position, 0.0);
  EXPECT_LT(position, 30.0);
  // Both read a playing track, a moment apart.
  EXPECT_NEAR(std::strtod(reported->c_str(), nullptr), position, 1.0);
  // Despite its name the value is a fraction from 0 to 1. The tolerance of 1/30 is one second of
  // this 30 s track, as the track plays on between the two reads.
  EXPECT_NEAR(track->positionPercentage(), position / 30.0, 1.0 / 30.0);
}

TEST_F(MpvBridgeTest, PlaysPausesSkipsAndSeeks) {
  auto track = Audrix::currentTrack();
  Audrix::setPlayerState(PlayerState::paused);
  // playerctl shows that mpv obeyed; the next check shows that the bridge reads the new state as
  // well.
  EXPECT_TRUE(playerctlSays({"status"}, "Paused"));
  EXPECT_TRUE(pumpUntil([] { return Audrix::playerState() == PlayerState::paused; }));
  Audrix::setPlayerState(PlayerState::playing);
  EXPECT_TRUE(playerctlSays({"status"}, "Playing"));

  Audrix::playNext();
  EXPECT_TRUE(titleBecomes("Second Song"));
  // The track object was fetched before the skip, yet gives the new artist: it stands for whatever
  // is current, not for one song.
  EXPECT_EQ(track->artist(), "Other Artist");
  EXPECT_EQ(playerctlMetadata("xesam:title"), "Second Song");
  Audrix::playPrevious();
  EXPECT_TRUE(titleBecomes("First Song"));
  EXPECT_EQ(playerctlMetadata("xesam:title"), "First Song");

  // Paused, so the position stays where the seek put it.
  Audrix::setPlayerState(PlayerState::paused);
  ASSERT_TRUE(playerctlSays({"status"}, "Paused"));
  // Half of the 30 s track, so the target is 15 s.
  track->setPositionPercentage(0.5);
  // mpv lands on the nearest point it can decode from, a little before the target.
  EXPECT_TRUE(pumpUntil([&] { return std::abs(track->position() - 15.0) < 0.5; }))
      << "position after seeking: " << track->position();
  // If mpv were still playing, the position would move on by about 0.3 s here, and the bridge and
  // playerctl could hardly agree to the 0.001 s asked for below.
  pumpFor(milliseconds(300));
  const double position = track->position();
  const auto reported = playerctl({"position"});
  ASSERT_TRUE(reported);
  EXPECT_NEAR(position, 15.0, 0.5);
  EXPECT_NEAR(std::strtod(reported->c_str(), nullptr), position, 0.001);
}

// mpv's own Volume over the bus, as any other client reads it (1.0 is 100 %).
std::optional<double> mpvVolume() {
  // A connection of its own for each call keeps the bridge out of the reading. A D-Bus error
  // becomes nullopt, which the polling callers treat as "not yet" and try again.
  try {
    auto connection = sdbus::createSessionBusConnection();
    auto proxy = sdbus::createProxy(*connection, MpvPlayer::kBusName, "/org/mpris/MediaPlayer2");
    sdbus::Variant volume;
    proxy->callMethod("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(std::string("org.mpris.MediaPlayer2.Player"), std::string("Volume"))
        .storeResultsTo(volume);
    return volume.get<double>();
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

TEST_F(MpvBridgeTest, SetsAndReadsTheVolumeAndReadsTheAlbum) {
  auto track = Audrix::currentTrack();
  EXPECT_EQ(track->album(), "Low Tide");
  EXPECT_EQ(playerctlMetadata("xesam:album"), "Low Tide");

  EXPECT_EQ(Audrix::soundVolume(), 100) << "mpv starts at full volume";
  // The bridge counts volume from 0 to 100 and MPRIS from 0.0 to 1.0, so 55 has to arrive as 0.55.
  Audrix::setSoundVolume(55);
  EXPECT_TRUE(pumpUntil([] { return mpvVolume() && std::abs(*mpvVolume() - 0.55) < 1e-9; }))
      << "mpv's volume: " << mpvVolume().value_or(-1.0);
  EXPECT_EQ(Audrix::soundVolume(), 55);
  // mpv would go to 130 %; the bridge asks for no more than full.
  Audrix::setSoundVolume(140);
  EXPECT_TRUE(pumpUntil([] { return mpvVolume() == 1.0; }))
      << "mpv's volume: " << mpvVolume().value_or(-1.0);
  EXPECT_EQ(Audrix::soundVolume(), 100);

  // The volume changed by another client is read too.
  ASSERT_TRUE(playerctl({"volume", "0.3"}));
  EXPECT_TRUE(pumpUntil([] { return Audrix::soundVolume() == 30; }))
      << "volume read: " << Audrix::soundVolume().value_or(-1);

  Audrix::playNext();
  EXPECT_TRUE(titleBecomes("Second Song"));
  EXPECT_EQ(track->album(), std::nullopt) << "a track without an album tag names none";
}

TEST_F(MpvBridgeTest, ATrackChangedByAnotherClientIsPostedAtOnce) {
  Audrix::followPlayerChanges();
  // Reads the title on every post, as the status item does; nothing else polls.
  int posts = 0;
  // A start text no track has: nullopt is what mpv's end must bring, so it can't also mean that
  // nothing was posted.
  std::optional<std::string> titleSeen = "(nothing posted)";
  // Combined with && on every post, so a single post from elsewhere or on another thread leaves it
  // false for good.
  bool fromTheBridgeOnTheMainThread = true;
  auto& center = platform::NotificationCenter::defaultCenter();
  center.addObserver(this, InternalNotification::key(), [&](const platform::Notification& note) {
    ++posts;
    titleSeen = Audrix::currentTrack()->title();
    fromTheBridgeOnTheMainThread = fromTheBridgeOnTheMainThread &&
                                   note.object == Audrix::classObject() &&
                                   platform::RunLoop::main().isMainThread();
  });
  // Posts still on their way from the start are taken in before the change under test.
  pumpFor(milliseconds(200));

  ASSERT_TRUE(playerctl({"next"}));
  // mpv may first announce the file name as title, then the tags: the posts follow both.
  EXPECT_TRUE(pumpUntil([&] { return titleSeen == "Second Song"; }, seconds(3)))
      << "last title seen in a post: " << titleSeen.value_or("(none)");
  EXPECT_TRUE(fromTheBridgeOnTheMainThread);

  // Counting starts again, so the wait below needs a post made after this point.
  posts = 0;
  mpv->kill();
  EXPECT_TRUE(pumpUntil([&] { return posts > 0 && titleSeen == std::nullopt; }, seconds(3)))
      << "vanishing not posted";
  // The observer holds references to locals of this test, so it must be gone before they are.
  center.removeObserver(this);
}

}  // namespace
