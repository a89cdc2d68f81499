// The MPRIS backend against the tests' own player: what mpv never shows on demand (missing
// keys, wrong types, an empty artist list, a player that hangs or vanishes, two at once).
#include <algorithm>

#include "FakeMprisPlayer.h"
#include "MprisBackend.h"
#include "MprisTestSupport.h"
#include "platform/PlayerBackend.h"

namespace platform::mpris {
namespace {

using std::chrono::milliseconds;
using Text = std::optional<std::string>;
using Metadata = FakeMprisPlayer::Metadata;
using Strings = std::vector<std::string>;

class FakePlayerTest : public MprisBusTest {
 protected:
  void start(std::optional<std::string> playerName = std::nullopt) {
    MprisOptions options;
    options.playerName = std::move(playerName);
    backend = std::make_shared<MprisBackend>(options, BackendSettings::standard());
    service = std::make_shared<PlayerScriptFrontEnd>("Audrix", backend);
    service->setChangeHandler([this] {
      ++changes;
      changedOnMainThread = changedOnMainThread && RunLoop::main().isMainThread();
    });
  }
  ScriptOutcome ask(const std::string& command) { return service->execute(guarded(command)); }
  Text text(const std::string& command) {
    ScriptOutcome outcome = ask(command);
    EXPECT_FALSE(outcome.error) << command << ": " << outcome.error->description();
    return answerOf(outcome);
  }
  // The player calls of the log, without the property reads.
  static Strings commandsIn(const Strings& log) {
    Strings commands;
    std::copy_if(log.begin(), log.end(), std::back_inserter(commands),
                 [](const std::string& entry) { return entry.rfind("Get", 0) != 0; });
    return commands;
  }
  milliseconds bound() const {
    return std::chrono::duration_cast<milliseconds>(BackendSettings::standard().limits.bound);
  }

  std::shared_ptr<MprisBackend> backend;
  std::shared_ptr<ScriptService> service;
  int changes = 0;
  bool changedOnMainThread = true;
};

struct AnswerRow {
  const char* name;
  std::vector<std::pair<std::string, sdbus::Variant>> properties;  // set before asking
  const char* command;
  Text expected;
};

sdbus::Variant metadataOf(Metadata metadata) {
  return sdbus::Variant(metadata);
}

TEST_F(FakePlayerTest, AnswersFromPropertiesOfEveryShapePlayersSend) {
  FakeMprisPlayer player("fake");
  start();
  const Metadata full = {
      {"mpris:trackid", sdbus::Variant(sdbus::ObjectPath("/t/1"))},
      {"xesam:title", sdbus::Variant(std::string("Song"))},
      {"xesam:artist", sdbus::Variant(Strings{"Ann", "Bo"})},
      {"mpris:artUrl", sdbus::Variant(std::string("file:///tmp/cover.png"))},
      {"mpris:length", sdbus::Variant(std::int64_t{215040000})},
  };
  // A row without properties reads what the rows before it set.
  const AnswerRow rows[] = {
      {"title", {{"Metadata", metadataOf(full)}}, "get name of current track", "Song"},
      {"artists joined", {}, "get artist of current track", "Ann, Bo"},
      {"artwork", {}, "get artwork url of current track", "file:///tmp/cover.png"},
      {"length in ms", {}, "get duration of current track", "215040"},
      {"missing title", {{"Metadata", metadataOf({})}}, "get name of current track", {}},
      {"missing artist", {}, "get artist of current track", {}},
      {"missing artwork", {}, "get artwork url of current track", {}},
      {"missing length", {}, "get duration of current track", {}},
      {"empty artist list",
       {{"Metadata", metadataOf({{"xesam:artist", sdbus::Variant(Strings{})}})}},
       "get artist of current track",
       ""},
      {"empty title",
       {{"Metadata", metadataOf({{"xesam:title", sdbus::Variant(std::string())}})}},
       "get name of current track",
       ""},
      {"title of another type",
       {{"Metadata", metadataOf({{"xesam:title", sdbus::Variant(std::int32_t{5})}})}},
       "get name of current track",
       {}},
      {"length as int32",
       {{"Metadata", metadataOf({{"mpris:length", sdbus::Variant(std::int32_t{5000000})}})}},
       "get duration of current track",
       "5000"},
      {"length as double",
       {{"Metadata", metadataOf({{"mpris:length", sdbus::Variant(1.5e6)}})}},
       "get duration of current track",
       "1500"},
      {"length as uint64",
       {{"Metadata", metadataOf({{"mpris:length", sdbus::Variant(std::uint64_t{215040000})}})}},
       "get duration of current track",
       "215040"},
      {"length unknown (-1)",
       {{"Metadata", metadataOf({{"mpris:length", sdbus::Variant(std::int64_t{-1})}})}},
       "get duration of current track",
       {}},
      {"metadata not a dictionary",
       {{"Metadata", sdbus::Variant(std::string("Song"))}},
       "get name of current track",
       {}},
      {"position int64",
       {{"Position", sdbus::Variant(std::int64_t{12500000})}},
       "get player position",
       "12.5"},
      {"position double", {{"Position", sdbus::Variant(12.5e6)}}, "get player position", "12.5"},
      {"position uint32",
       {{"Position", sdbus::Variant(std::uint32_t{3000000})}},
       "get player position",
       "3"},
      {"position as text",
       {{"Position", sdbus::Variant(std::string("12"))}},
       "get player position",
       {}},
      {"playing",
       {{"PlaybackStatus", sdbus::Variant(std::string("Playing"))}},
       "get player state",
       "kPSP"},
      {"paused",
       {{"PlaybackStatus", sdbus::Variant(std::string("Paused"))}},
       "get player state",
       "kPSp"},
      {"stopped",
       {{"PlaybackStatus", sdbus::Variant(std::string("Stopped"))}},
       "get player state",
       "kPSS"},
      {"state of another type",
       {{"PlaybackStatus", sdbus::Variant(std::int32_t{1})}},
       "get player state",
       "kPSS"},
  };
  for (const auto& row : rows) {
    for (const auto& [property, value] : row.properties) player.setProperty(property, value);
    EXPECT_EQ(text(row.command), row.expected) << row.name;
  }
}

TEST_F(FakePlayerTest, CommandsAndSeekingReachThePlayer) {
  FakeMprisPlayer player("fake");
  player.setProperty("Position", sdbus::Variant(std::int64_t{10000000}));
  start();
  for (const char* command : {"play", "pause", "play (next track)", "play (previous track)"}) {
    EXPECT_TRUE(isSilent(ask(command))) << command;
  }
  EXPECT_EQ(commandsIn(player.callLog()), (Strings{"Play", "Pause", "Next", "Previous"}));

  struct SeekRow {
    const char* name;
    std::optional<sdbus::Variant> trackId;
    const char* expected;
  };
  const SeekRow rows[] = {
      {"track id", sdbus::Variant(sdbus::ObjectPath("/t/1")), "SetPosition /t/1 12500000"},
      {"no track id", std::nullopt, "Seek 2500000"},
      {"the no-track path",
       sdbus::Variant(sdbus::ObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack")),
       "Seek 2500000"},
      {"an id that is no path", sdbus::Variant(std::string("spotify:track:1")), "Seek 2500000"},
  };
  for (const auto& row : rows) {
    Metadata metadata;
    if (row.trackId)
      metadata.emplace("mpris:trackid", *row.trackId);
    player.setMetadata(metadata);
    player.clearLog();
    EXPECT_TRUE(isSilent(ask("set player position to 12.5"))) << row.name;
    EXPECT_EQ(commandsIn(player.callLog()), Strings{row.expected}) << row.name;
  }
}

TEST_F(FakePlayerTest, AHungPlayerCostsOneBoundThenCountsAsNotRunningUntilItAnswers) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  start();
  ASSERT_EQ(text("get player state"), "kPSP");

  player.hang(true);
  // One bar refresh: state, artist, title.
  const auto start = std::chrono::steady_clock::now();
  const ScriptOutcome state = ask("get player state");
  const ScriptOutcome artist = ask("get artist of current track");
  const ScriptOutcome title = ask("get name of current track");
  const auto blocked = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(errorNumberOf(state), -1712) << (state.error ? state.error->description() : "");
  EXPECT_TRUE(isSilent(artist));  // not running: no answer, nothing to report
  EXPECT_TRUE(isSilent(title));
  EXPECT_GE(blocked, bound() - milliseconds(5));
  EXPECT_LT(blocked, bound() + milliseconds(100));
  EXPECT_FALSE(backend->isRunning());

  // Later refreshes cost nothing while it hangs.
  pumpFor(milliseconds(300));
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(isSilent(ask("get player state")));
  EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(20));

  changes = 0;
  player.hang(false);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }, milliseconds(5000)))
      << "no change announced after the player answered again";
  EXPECT_TRUE(changedOnMainThread);
  EXPECT_EQ(text("get player state"), "kPSP");
}

TEST_F(FakePlayerTest, AnOverloadedPlayerCostsARefreshNoMoreThanTheBound) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  start();
  // Each answer alone would be in time; three in one refresh are not.
  player.setDelay(milliseconds(150));
  const auto start = std::chrono::steady_clock::now();
  const ScriptOutcome state = ask("get player state");
  const ScriptOutcome artist = ask("get artist of current track");
  const ScriptOutcome title = ask("get name of current track");
  const auto blocked = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answerOf(state), "kPSP");
  EXPECT_EQ(errorNumberOf(artist), -1712);  // what was left of the bound ran out
  EXPECT_TRUE(isSilent(title));
  EXPECT_LT(blocked, bound() + milliseconds(50));
  EXPECT_FALSE(backend->isRunning());

  player.setDelay(milliseconds(0));
  ASSERT_TRUE(pumpUntil([&] { return backend->isRunning(); }, milliseconds(5000)));
  EXPECT_EQ(text("get player state"), "kPSP");
}

TEST_F(FakePlayerTest, APlayerThatVanishesMidCallIsReportedOnceAndThenNotRunning) {
  auto player = std::make_unique<FakeMprisPlayer>("fake");
  start();
  ASSERT_TRUE(backend->isRunning());
  player->vanishOnNextCall();
  const auto start = std::chrono::steady_clock::now();
  const ScriptOutcome outcome = ask("play");
  EXPECT_LT(std::chrono::steady_clock::now() - start, bound());
  EXPECT_EQ(errorNumberOf(outcome), -609) << (outcome.error ? outcome.error->description() : "");
  EXPECT_TRUE(isSilent(ask("get player state")));
  ASSERT_TRUE(pumpUntil([&] { return backend->chosenPlayer() == std::nullopt && changes > 0; }));
  EXPECT_TRUE(changedOnMainThread);
  player.reset();
}

TEST_F(FakePlayerTest, FollowsTheActivePlayerAndPicksUpPlayersComingAndGoing) {
  FakeMprisPlayer a("fakeA");
  auto b = std::make_unique<FakeMprisPlayer>("fakeB");
  b->setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  start();
  EXPECT_EQ(backend->chosenPlayer(), "org.mpris.MediaPlayer2.fakeB");

  auto chosenBecomes = [&](const char* name) {
    return pumpUntil([&] { return backend->chosenPlayer() == std::string(name); });
  };
  a.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")), true);
  EXPECT_TRUE(chosenBecomes("org.mpris.MediaPlayer2.fakeA"));  // the latest to start
  a.setProperty("PlaybackStatus", sdbus::Variant(std::string("Paused")), true);
  EXPECT_TRUE(chosenBecomes("org.mpris.MediaPlayer2.fakeB"));  // the one still playing
  b->setProperty("PlaybackStatus", sdbus::Variant(std::string("Paused")), true);
  pumpFor(milliseconds(200));
  EXPECT_EQ(backend->chosenPlayer(), "org.mpris.MediaPlayer2.fakeB");  // played last

  changes = 0;
  {
    FakeMprisPlayer c("fakeC");
    c.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
    // Its state is learnt when it appears, without a signal of its own.
    EXPECT_TRUE(chosenBecomes("org.mpris.MediaPlayer2.fakeC"));
    EXPECT_GT(changes, 0);
  }
  EXPECT_TRUE(chosenBecomes("org.mpris.MediaPlayer2.fakeB"));
  b.reset();
  EXPECT_TRUE(chosenBecomes("org.mpris.MediaPlayer2.fakeA"));
  EXPECT_TRUE(changedOnMainThread);
}

TEST_F(FakePlayerTest, ANamedPlayerIsUsedWhateverTheOthersDo) {
  FakeMprisPlayer a("fakeA");
  FakeMprisPlayer b("fakeB.instance42");
  a.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  start("fakeB");
  EXPECT_EQ(backend->chosenPlayer(), "org.mpris.MediaPlayer2.fakeB.instance42");
  EXPECT_EQ(text("get player state"), "kPSp");
  changes = 0;
  a.setMetadata({{"xesam:title", sdbus::Variant(std::string("Other"))}}, true);
  b.setMetadata({{"xesam:title", sdbus::Variant(std::string("Mine"))}}, true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  EXPECT_EQ(text("get name of current track"), "Mine");
}

TEST_F(FakePlayerTest, AnnouncesStateAndTrackChangesButNotOtherProperties) {
  FakeMprisPlayer player("fake");
  start();
  player.setProperty("Volume", sdbus::Variant(0.5), true);
  pumpFor(milliseconds(300));
  EXPECT_EQ(changes, 0);

  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Next one"))}}, true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  EXPECT_EQ(text("get name of current track"), "Next one");

  changes = 0;
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")), true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  EXPECT_TRUE(changedOnMainThread);
}

TEST_F(FakePlayerTest, NoPlayerMeansNotRunningAndEveryAnswerAbsent) {
  start();
  EXPECT_FALSE(backend->isRunning());
  EXPECT_TRUE(isSilent(ask("get player state")));
  EXPECT_FALSE(ask("play").error);
}

}  // namespace
}  // namespace platform::mpris
