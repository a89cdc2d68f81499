// The MPRIS backend against the tests' own player: what mpv never shows on demand (missing
// keys, wrong types, an empty artist list, a player that is slow, hangs or vanishes, twenty
// that never answer, several at once).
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
    backend = std::make_shared<MprisBackend>(options, settings);
    service = std::make_shared<PlayerScriptFrontEnd>("Audrix", backend);
    service->setChangeHandler([this] {
      ++changes;
      changedOnMainThread = changedOnMainThread && RunLoop::main().isMainThread();
    });
  }
  // Starts and waits until `busName` is the player the bridge talks to.
  void startWith(const std::string& busName, std::optional<std::string> playerName = std::nullopt) {
    start(std::move(playerName));
    ASSERT_TRUE(pumpUntil([&] { return backend->chosenPlayer() == busName; }))
        << busName << " was not found";
  }
  ScriptOutcome ask(const std::string& command) { return service->execute(guarded(command)); }
  // A pause long enough that the next query begins a refresh of its own.
  void nextRefresh() {
    std::this_thread::sleep_for(BackendSettings::standard().limits.gap + milliseconds(10));
  }
  std::size_t readsIn(const Strings& log) {
    return static_cast<std::size_t>(std::count_if(
        log.begin(), log.end(), [](auto& entry) { return entry.rfind("Get", 0) == 0; }));
  }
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

  // Most cases here are about what reading the player gives: every refresh reads it, as it
  // does for a player found not to announce its changes. The cases of trust set their own.
  static BackendSettings everyRefreshReads() {
    BackendSettings settings = BackendSettings::standard();
    settings.resyncEvery = milliseconds(0);
    return settings;
  }

  BackendSettings settings = everyRefreshReads();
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
  startWith(player.busName());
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
      // A player without an artist may send an empty list, [""] or "": no artist.
      {"empty artist list",
       {{"Metadata", metadataOf({{"xesam:artist", sdbus::Variant(Strings{})}})}},
       "get artist of current track",
       {}},
      {"list of an empty artist",
       {{"Metadata", metadataOf({{"xesam:artist", sdbus::Variant(Strings{""})}})}},
       "get artist of current track",
       {}},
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
    nextRefresh();
    EXPECT_EQ(text(row.command), row.expected) << row.name;
  }
}

// Volume is a Player property of its own, album a Metadata key: both as loose as the others.
TEST_F(FakePlayerTest, AnswersTheVolumeAndAlbumOfEveryShapeOrNone) {
  FakeMprisPlayer player("fake");
  startWith(player.busName());
  struct Row {
    const char* name;
    std::optional<sdbus::Variant> volume;  // none: the player has no Volume
    Text expected;
  };
  const Row volumes[] = {
      {"a double", sdbus::Variant(0.55), "55"},
      {"rounded to a whole percent", sdbus::Variant(0.554), "55"},
      {"rounded up", sdbus::Variant(0.556), "56"},
      {"full", sdbus::Variant(1.0), "100"},
      {"above full, as mpv allows", sdbus::Variant(1.3), "100"},
      {"negative, taken as silent", sdbus::Variant(-0.25), "0"},
      {"an int32", sdbus::Variant(std::int32_t{1}), "100"},
      {"a byte", sdbus::Variant(std::uint8_t{0}), "0"},
      {"missing", std::nullopt, {}},
      {"a text", sdbus::Variant(std::string("0.5")), {}},
      {"a boolean", sdbus::Variant(true), {}},
  };
  for (const auto& row : volumes) {
    if (row.volume)
      player.setProperty("Volume", *row.volume);
    else
      player.removeProperty("Volume");
    nextRefresh();
    EXPECT_EQ(text("get sound volume"), row.expected) << row.name;
  }

  const std::pair<const char*, Metadata> albums[] = {
      {"Low Tide", {{"xesam:album", sdbus::Variant(std::string("Low Tide"))}}},
      {"", {{"xesam:album", sdbus::Variant(std::string())}}},
  };
  for (const auto& [album, metadata] : albums) {
    player.setMetadata(metadata);
    nextRefresh();
    EXPECT_EQ(text("get album of current track"), album);
  }
  for (const Metadata& none :
       {Metadata{}, Metadata{{"xesam:album", sdbus::Variant(std::int32_t{3})}},
        Metadata{{"xesam:album", sdbus::Variant(Strings{"Low Tide"})}}}) {
    player.setMetadata(none);
    nextRefresh();
    EXPECT_EQ(text("get album of current track"), std::nullopt);
  }
}

TEST_F(FakePlayerTest, SettingTheVolumeWritesThePropertyAsADoubleAndIsReadAgain) {
  FakeMprisPlayer player("fake");
  startWith(player.busName());
  nextRefresh();
  EXPECT_EQ(text("get sound volume"), "100");
  player.clearLog();
  EXPECT_TRUE(isSilent(ask("set sound volume to 55")));
  // The refresh after a command asks the player again, however soon it comes.
  EXPECT_EQ(text("get sound volume"), "55");
  EXPECT_EQ(player.callLog(),
            (Strings{"Set Volume Double 0.55", "GetAll org.mpris.MediaPlayer2.Player"}));

  // Another caller's script may carry any integer: the backend keeps it to the range.
  for (const auto& [script, written] :
       {std::pair{"set sound volume to 140", "1.0"}, std::pair{"set sound volume to -5", "0.0"}}) {
    player.clearLog();
    EXPECT_TRUE(isSilent(ask(script))) << script;
    EXPECT_TRUE(pumpUntil([&] { return !commandsIn(player.callLog()).empty(); })) << script;
    EXPECT_EQ(commandsIn(player.callLog()), Strings{std::string("Set Volume Double ") + written});
  }
}

TEST_F(FakePlayerTest, CommandsAndSeekingReachThePlayer) {
  FakeMprisPlayer player("fake");
  player.setProperty("Position", sdbus::Variant(std::int64_t{10000000}));
  startWith(player.busName());
  for (const char* command : {"play", "pause", "play (next track)", "play (previous track)"}) {
    EXPECT_TRUE(isSilent(ask(command))) << command;
  }
  // Sent, not waited for: they reach the player in the order given.
  EXPECT_TRUE(pumpUntil([&] { return commandsIn(player.callLog()).size() >= 4; }));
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
    nextRefresh();
    ask("get player state");  // the panel's refresh before the user drags the slider
    player.clearLog();
    EXPECT_TRUE(isSilent(ask("set player position to 12.5"))) << row.name;
    EXPECT_TRUE(pumpUntil([&] { return !commandsIn(player.callLog()).empty(); })) << row.name;
    EXPECT_EQ(commandsIn(player.callLog()), Strings{row.expected}) << row.name;
  }
}

TEST_F(FakePlayerTest, ARefreshCostsOneCallAndIsAnsweredFromWhatIsKnown) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Song"))}});
  startWith(player.busName());
  for (int refresh = 0; refresh < 3; ++refresh) {
    nextRefresh();
    player.clearLog();
    // One panel refresh: nine queries.
    for (const char* command :
         {"get artwork url of current track", "get artwork url of current track",
          "get artist of current track", "get name of current track",
          "get duration of current track", "get player position", "get player position",
          "get duration of current track", "get player state"}) {
      EXPECT_FALSE(ask(command).error) << command;
    }
    EXPECT_EQ(player.callLog(), Strings{"GetAll org.mpris.MediaPlayer2.Player"});
  }
}

// A command changes the player: what the refresh after it reads is asked again, however soon
// it comes, so a quick pause and play each read the state the one before left.
TEST_F(FakePlayerTest, TheQueriesAfterACommandAskThePlayerAgain) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startWith(player.busName());
  nextRefresh();
  EXPECT_EQ(text("get player state"), "kPSP");
  // The player pauses without a word yet (its PropertiesChanged still on its way).
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Paused")));
  player.clearLog();
  EXPECT_TRUE(isSilent(ask("pause")));
  EXPECT_EQ(text("get player state"), "kPSp");
  EXPECT_EQ(player.callLog(), (Strings{"Pause", "GetAll org.mpris.MediaPlayer2.Player"}));
}

// A slow player's GetAll still on its way when a command goes shows the player as it was: the
// refresh after the command sends its own, which the player has after the command.
TEST_F(FakePlayerTest, TheRefreshAfterACommandDoesNotWaitForAGetAllSentBeforeIt) {
  FakeMprisPlayer player("slow");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startWith(player.busName());
  player.setDelay(bound() + milliseconds(100));
  nextRefresh();
  player.clearLog();
  EXPECT_EQ(text("get player state"), "kPSP");  // its GetAll outlasts the refresh's wait
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Paused")));
  EXPECT_TRUE(isSilent(ask("pause")));
  ask("get player state");
  const Strings expected{"GetAll org.mpris.MediaPlayer2.Player", "Pause",
                         "GetAll org.mpris.MediaPlayer2.Player"};
  EXPECT_TRUE(pumpUntil([&] { return player.callLog().size() >= expected.size(); }));
  EXPECT_EQ(player.callLog(), expected);
  // Its answer, once it comes, is what shows.
  EXPECT_TRUE(pumpUntil([&] {
    nextRefresh();
    return text("get player state") == "kPSp";
  }));
}

TEST_F(FakePlayerTest, ASlowPlayerIsShownFromItsLastAnswers) {
  FakeMprisPlayer player("slow");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Song"))}});
  player.setDelay(milliseconds(150));  // a busy browser
  startWith(player.busName());
  for (int refresh = 0; refresh < 3; ++refresh) {
    nextRefresh();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(text("get player state"), "kPSP");
    EXPECT_EQ(text("get name of current track"), "Song");
    EXPECT_LT(std::chrono::steady_clock::now() - start, bound() + milliseconds(50));
  }
  // What it announces shows, slow as it is.
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Next"))}}, true);
  EXPECT_TRUE(pumpUntil([&] {
    nextRefresh();
    return text("get name of current track") == "Next";
  }));
}

TEST_F(FakePlayerTest, AHungPlayerCostsARefreshOneBoundAndFallsSilentUntilItAnswers) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startWith(player.busName());
  player.hang(true);
  nextRefresh();
  // One bar refresh: state, artist, title, from what it said last.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(text("get player state"), "kPSP");
  EXPECT_TRUE(isSilent(ask("get artist of current track")));
  const auto blocked = std::chrono::steady_clock::now() - start;
  EXPECT_GE(blocked, bound() - milliseconds(5));
  EXPECT_LT(blocked, bound() + milliseconds(100));

  // Silent for a few seconds: not running, with one error line's worth of report.
  changes = 0;
  ASSERT_TRUE(pumpUntil([&] { return changes > 0 && !backend->chosenPlayer(); },
                        BackendSettings::standard().silence + milliseconds(2000)));
  EXPECT_EQ(errorNumberOf(ask("get player state")), -1712);
  EXPECT_TRUE(isSilent(ask("get player state")));
  nextRefresh();
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(isSilent(ask("get player state")));
  EXPECT_LT(std::chrono::steady_clock::now() - again, milliseconds(20));

  changes = 0;
  player.hang(false);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0 && backend->chosenPlayer(); }, milliseconds(5000)))
      << "not back after the player answered again";
  EXPECT_TRUE(changedOnMainThread);
  EXPECT_EQ(text("get player state"), "kPSP");
}

TEST_F(FakePlayerTest, TwentyHungPlayersHoldUpNeitherANewPlayerNorItsNews) {
  std::vector<std::unique_ptr<FakeMprisPlayer>> hung;
  for (int i = 0; i < 20; ++i) {
    hung.push_back(std::make_unique<FakeMprisPlayer>("hung" + std::to_string(i)));
    hung.back()->hang(true);
  }
  start();
  pumpFor(milliseconds(300));
  EXPECT_FALSE(backend->isRunning());

  const auto started = std::chrono::steady_clock::now();
  FakeMprisPlayer good("good");
  good.setMetadata({{"xesam:title", sdbus::Variant(std::string("One"))}});
  ASSERT_TRUE(
      pumpUntil([&] { return backend->chosenPlayer() == good.busName(); }, milliseconds(1500)))
      << "the good player was not found within 1.5 s";
  EXPECT_LT(std::chrono::steady_clock::now() - started, milliseconds(1500));
  for (const char* title : {"Two", "Three", "Four"}) {
    changes = 0;
    good.setMetadata({{"xesam:title", sdbus::Variant(std::string(title))}}, true);
    const auto announced = std::chrono::steady_clock::now();
    ASSERT_TRUE(pumpUntil([&] { return changes > 0; }, milliseconds(1000))) << title;
    nextRefresh();
    EXPECT_EQ(text("get name of current track"), title);
    EXPECT_LT(std::chrono::steady_clock::now() - announced, milliseconds(1000)) << title;
  }
}

TEST_F(FakePlayerTest, AStormOfChangesIsPostedAtMostFiveTimesASecond) {
  FakeMprisPlayer player("storm");
  startWith(player.busName());
  pumpFor(milliseconds(300));
  changes = 0;
  player.storm(1000, 2);
  pumpFor(milliseconds(2000));
  // Two seconds of storm, plus the post that shows its end.
  EXPECT_LE(changes, 2 * 5 + 2);
  EXPECT_GE(changes, 2);
  ASSERT_TRUE(pumpUntil(
      [&] {
        nextRefresh();
        return text("get name of current track") == "Storm 2000";
      },
      milliseconds(3000)));
}

// A command is sent and not waited for: the main thread goes on while the player takes its
// time, or never answers; a failure is reported once, with the query after it came back.
TEST_F(FakePlayerTest, ACommandIsNotWaitedForAndItsFailureGoesWithTheNextQuery) {
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startWith(player.busName());
  player.hang(true);
  EXPECT_TRUE(isSilent(ask("pause")));
  // Returned, though the player holds the call unanswered.
  EXPECT_TRUE(pumpUntil([&] { return commandsIn(player.callLog()) == Strings{"Pause"}; }));
  player.hang(false);
  pumpFor(milliseconds(100));
  nextRefresh();
  EXPECT_TRUE(isSilent(ask("get artist of current track")));

  // Refused while its properties still read: only the command's news can tell.
  player.failCommands("Not now.");
  EXPECT_TRUE(isSilent(ask("play")));
  ScriptOutcome reported;
  ASSERT_TRUE(pumpUntil([&] {
    nextRefresh();
    reported = ask("get player state");
    return reported.error.has_value();
  }));
  EXPECT_NE(reported.error->description().find("Not now."), std::string::npos)
      << reported.error->description();
  nextRefresh();
  EXPECT_FALSE(ask("get player state").error) << "reported twice";
}

TEST_F(FakePlayerTest, APlayerThatVanishesMidCallIsReportedOnceAndThenNotRunning) {
  auto player = std::make_unique<FakeMprisPlayer>("fake");
  startWith(player->busName());
  player->vanishOnNextCall();
  EXPECT_TRUE(isSilent(ask("play")));
  ScriptOutcome reported;
  ASSERT_TRUE(pumpUntil([&] {
    reported = ask("get player state");
    return reported.error.has_value();
  }));
  EXPECT_EQ(errorNumberOf(reported), -609) << reported.error->description();
  EXPECT_TRUE(isSilent(ask("get player state")));
  ASSERT_TRUE(pumpUntil([&] { return backend->chosenPlayer() == std::nullopt && changes > 0; }));
  EXPECT_TRUE(changedOnMainThread);
  player.reset();
}

TEST_F(FakePlayerTest, FollowsTheActivePlayerAndPicksUpPlayersComingAndGoing) {
  FakeMprisPlayer a("fakeA");
  auto b = std::make_unique<FakeMprisPlayer>("fakeB");
  b->setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startWith("org.mpris.MediaPlayer2.fakeB");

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
    EXPECT_TRUE(pumpUntil([&] { return changes > 0; }, milliseconds(1000)));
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
  startWith("org.mpris.MediaPlayer2.fakeB.instance42", "fakeB");
  EXPECT_EQ(text("get player state"), "kPSp");
  changes = 0;
  a.setMetadata({{"xesam:title", sdbus::Variant(std::string("Other"))}}, true);
  b.setMetadata({{"xesam:title", sdbus::Variant(std::string("Mine"))}}, true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "Mine");
}

TEST_F(FakePlayerTest, AnnouncesStateAndTrackChangesButNotOtherProperties) {
  FakeMprisPlayer player("fake");
  startWith(player.busName());
  pumpFor(milliseconds(300));
  changes = 0;
  player.setProperty("Volume", sdbus::Variant(0.5), true);
  pumpFor(milliseconds(300));
  EXPECT_EQ(changes, 0);

  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Next one"))}}, true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "Next one");

  changes = 0;
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")), true);
  ASSERT_TRUE(pumpUntil([&] { return changes > 0; }));
  EXPECT_TRUE(changedOnMainThread);
}

// A player that answered once is answered from what it announces: no call between its
// announcements, Position moved on by Rate while it plays, and read again after a command.
TEST_F(FakePlayerTest, AnAnnouncingPlayerIsAnsweredFromItsAnnouncementsWithoutACall) {
  settings = BackendSettings::standard();
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  player.setProperty("Position", sdbus::Variant(std::int64_t{10'000'000}));
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Song"))},
                      {"mpris:length", sdbus::Variant(std::int64_t{60'000'000})}});
  startWith(player.busName());
  player.clearLog();
  for (int refresh = 0; refresh < 3; ++refresh) {
    nextRefresh();
    EXPECT_EQ(text("get name of current track"), "Song");
    EXPECT_EQ(text("get player state"), "kPSP");
  }
  const auto position = [&] { return std::stod(text("get player position").value_or("-1")); };
  const double first = position();
  pumpFor(milliseconds(300));
  EXPECT_GT(position(), first + 0.2) << "Position did not move on while playing";
  // Another track starts at its beginning (players announce it by its Metadata, no Seeked).
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Next"))},
                      {"mpris:length", sdbus::Variant(std::int64_t{1'000'000})}},
                     true);
  EXPECT_TRUE(pumpUntil([&] {
    nextRefresh();
    return text("get name of current track") == "Next";
  }));
  EXPECT_LT(position(), 0.5);
  EXPECT_EQ(player.callLog(), Strings{});
  // Moved on, but never past the track's end, where the refresh reads the player: the one
  // moment a player that never announces would have gone on to another track.
  pumpFor(milliseconds(1200));
  nextRefresh();
  EXPECT_EQ(text("get player position"), "1");
  EXPECT_EQ(player.callLog(), Strings{"GetAll org.mpris.MediaPlayer2.Player"});
  player.clearLog();

  EXPECT_TRUE(isSilent(ask("pause")));
  EXPECT_EQ(text("get player state"), "kPSP");  // the player did not pause: the fake obeys none
  EXPECT_EQ(player.callLog(), (Strings{"Pause", "GetAll org.mpris.MediaPlayer2.Player"}));
}

// A re-sync that finds a change never announced marks the player: from then on every refresh
// reads it, and each silent change shows at the next refresh.
TEST_F(FakePlayerTest, APlayerFoundChangingWithoutAWordIsReadEveryRefresh) {
  settings = BackendSettings::standard();
  settings.resyncEvery = milliseconds(500);
  FakeMprisPlayer player("quiet");
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("One"))}});
  startWith(player.busName());
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "One");
  player.clearLog();
  // A Position that moves on like the cache's is no change: still trusted at the re-sync.
  pumpFor(milliseconds(600));
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "One");
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "One");
  EXPECT_EQ(player.callLog(), Strings{"GetAll org.mpris.MediaPlayer2.Player"});

  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Two"))}});
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "One");  // trusted until the re-sync
  ASSERT_TRUE(pumpUntil(
      [&] {
        nextRefresh();
        return text("get name of current track") == "Two";
      },
      milliseconds(2000)));
  // Marked once the grace for a late announcement has passed without one.
  pumpFor(std::chrono::duration_cast<milliseconds>(AnnouncementTrust::kGrace));
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "Two");
  player.clearLog();
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Three"))}});
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "Three");
  nextRefresh();
  EXPECT_EQ(text("get name of current track"), "Three");
  EXPECT_EQ(readsIn(player.callLog()), 2u);
}

TEST_F(FakePlayerTest, NoPlayerMeansNotRunningAndEveryAnswerAbsent) {
  start();
  EXPECT_FALSE(backend->isRunning());
  EXPECT_TRUE(isSilent(ask("get player state")));
  EXPECT_FALSE(ask("play").error);
}

}  // namespace
}  // namespace platform::mpris
