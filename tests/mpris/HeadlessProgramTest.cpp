// The program end to end: `melobar --headless` on a private bus, following mpv and the tests'
// own player, read as the JSON lines it prints.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BusCallCounter.h"
#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kIconLine = R"({"title":null,"image":"StatusBarButtonImage"})";
// One refresh tick of the status item, and what a refresh may wait for a hung player.
constexpr milliseconds kTick(5000);
constexpr milliseconds kBound(100);
// How long a player may stay silent before it counts as not running.
constexpr milliseconds kSilence(3000);
// At most one update post in this period.
constexpr milliseconds kPostPeriod(200);
// How often a player trusted to announce its changes is read all the same.
constexpr milliseconds kResync(30000);
// A player just found is read again after this, before it is trusted for a whole re-sync.
constexpr milliseconds kSettling(5000);

std::string trackLine(const std::string& artist, const std::string& title) {
  return R"({"title":")" + artist + " - " + title + R"( ","image":null})";
}

class HeadlessProgramTest : public MprisBusTest {
 protected:
  void startProgram(ChildProcess::Output output = ChildProcess::Output::Capture) {
    program = std::make_unique<ChildProcess>(
        std::vector<std::string>{MELOBAR_PROGRAM, "--headless"}, output);
  }
  // The next "error: " line on standard error (others are skipped); none when `within` passes.
  std::optional<std::string> errorLineWithin(milliseconds within) {
    const auto deadline = Clock::now() + within;
    while (before(deadline)) {
      auto line =
          program->readErrorLine(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
      if (!line)
        break;
      if (line->rfind("error: ", 0) == 0)
        return line;
    }
    return std::nullopt;
  }
  // Reads lines until `wanted`; the ones before it go to `skipped`. False when `within` passes.
  bool lineWithin(const std::string& wanted, milliseconds within,
                  std::vector<std::string>* skipped = nullptr) {
    const auto deadline = Clock::now() + within;
    while (before(deadline)) {
      auto line =
          program->readLine(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
      if (!line)
        break;
      if (*line == wanted)
        return true;
      if (skipped)
        skipped->push_back(*line);
    }
    return false;
  }

  std::unique_ptr<ChildProcess> program;
};

TEST_F(HeadlessProgramTest, FollowsMpvThroughNextAndItsEnd) {
  MpvPlayer mpv({{"First Song", "The Band", 30}, {"Second Song", "Other Artist", 30}},
                bus.folder());
  ASSERT_TRUE(pumpUntil(
      [] {
        return outputOf({"playerctl", "--player=mpv", "metadata", "xesam:title"}) == "First Song";
      },
      seconds(10)));
  startProgram();
  EXPECT_TRUE(lineWithin(trackLine("The Band", "First Song"), kTick));

  ASSERT_TRUE(outputOf({"playerctl", "--player=mpv", "next"}));
  std::vector<std::string> between;
  EXPECT_TRUE(lineWithin(trackLine("Other Artist", "Second Song"), kTick, &between));
  // Between the tracks mpv may briefly report a file name and no artist: the icon, nothing else.
  for (const std::string& line : between) EXPECT_EQ(line, kIconLine);

  mpv.kill();
  EXPECT_TRUE(lineWithin(kIconLine, kTick));
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

// A player that never sends PropertiesChanged, going through its tracks: the end of each is
// read, which finds the next one (and marks the player as not announcing), so each new track
// shows within a tick; once marked, a change at any moment does too, and a hang costs a tick one
// bound.
TEST_F(HeadlessProgramTest,
       APlayerThatNeverAnnouncesShowsEachNewTrackWithinATickAndAHungOneCostsOneBound) {
  FakeMprisPlayer player("slow");
  const auto track = [](const std::string& title, seconds length) {
    return FakeMprisPlayer::Metadata{
        {"xesam:title", sdbus::Variant(title)},
        {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})},
        {"mpris:length", sdbus::Variant(std::int64_t{length.count() * 1'000'000})}};
  };
  // The second track starts past the read that follows a player just found.
  const seconds firstLength = std::chrono::duration_cast<seconds>(kSettling) + seconds(3);
  const auto playing = Clock::now();
  player.playTracks(
      {track("First", firstLength), track("Second", seconds(8)), track("Third", seconds(600))});
  startProgram(ChildProcess::Output::CaptureBoth);
  ASSERT_TRUE(lineWithin(trackLine("Ann", "First"), kTick));
  const std::pair<const char*, Clock::time_point> changes[] = {
      {"Second", playing + firstLength}, {"Third", playing + firstLength + seconds(8)}};
  for (const auto& [title, changesAt] : changes) {
    const auto deadline = changesAt + kTick + milliseconds(1000);
    EXPECT_TRUE(lineWithin(trackLine("Ann", title),
                           std::chrono::duration_cast<milliseconds>(deadline - Clock::now())))
        << title << " did not show within a tick of the track's end";
  }
  // Marked: every tick reads it.
  for (const char* title : {"Skipped to", "Skipped again"}) {
    player.setMetadata(track(title, seconds(600)));
    EXPECT_TRUE(lineWithin(trackLine("Ann", title), kTick + milliseconds(500))) << title;
  }
  const FakeMprisPlayer::Metadata metadata = track("Song", seconds(600));
  player.setMetadata(metadata);
  ASSERT_TRUE(lineWithin(trackLine("Ann", "Song"), kTick + milliseconds(500)));

  player.hang(true);
  // The next tick asks, into the hang.
  const auto hungAt = Clock::now();
  std::vector<std::string> printed;
  ASSERT_TRUE(lineWithin(kIconLine, kTick + kSilence + milliseconds(2000), &printed));
  // Silent for a few seconds, and reported once, on standard error: standard output carries
  // status lines only.
  EXPECT_LT(Clock::now() - hungAt, kTick + kSilence + milliseconds(1500));
  EXPECT_TRUE(printed.empty()) << printed.front();
  const auto report = errorLineWithin(milliseconds(1000));
  ASSERT_TRUE(report) << "no error line on standard error";
  EXPECT_EQ(report->rfind("error: {", 0), 0u) << *report;
  EXPECT_NE(report->find("number = -1712"), std::string::npos) << *report;

  // While it hangs, ticks cost nothing and say nothing.
  EXPECT_FALSE(program->readLine(kTick + milliseconds(500)));

  player.hang(false);
  EXPECT_TRUE(lineWithin(trackLine("Ann", "Song"), milliseconds(3000)))
      << "the bar did not come back soon after the player answered again";
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

TEST_F(HeadlessProgramTest, AFailingPlayerInAStormWritesOneShortErrorLine) {
  FakeMprisPlayer player("failing");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startProgram(ChildProcess::Output::CaptureBoth);
  ASSERT_TRUE(lineWithin(kIconLine, kTick));
  pumpFor(milliseconds(500));
  player.fail(std::string(100'000, 'e'));
  player.storm(1000, 9);
  std::size_t bytes = 0;
  int errorLines = 0;
  const auto end = Clock::now() + seconds(9);
  while (before(end)) {
    if (auto line = program->readLine(milliseconds(20))) {
      bytes += line->size() + 1;
      EXPECT_NE(line->rfind("error: ", 0), 0u) << "an error line among the status lines";
    }
    while (auto line = program->readErrorLine(milliseconds(0))) {
      bytes += line->size() + 1;
      if (line->rfind("error: ", 0) == 0) {
        ++errorLines;
        EXPECT_LT(line->size(), 1000u);
      }
    }
  }
  EXPECT_LE(bytes, 1'000'000u);
  EXPECT_LE(errorLines, 1);
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

TEST_F(HeadlessProgramTest, MpvStoppedShowsTheIconAndContinuedItsTrackAgain) {
  MpvPlayer mpv({{"First Song", "The Band", 120}}, bus.folder());
  startProgram();
  ASSERT_TRUE(lineWithin(trackLine("The Band", "First Song"), seconds(10)));
  mpv.process().sendSignal(SIGSTOP);
  std::vector<std::string> skipped;
  // mpv announces its changes, so it is asked only at its re-syncs: the first one after the
  // stop finds it silent.
  EXPECT_TRUE(lineWithin(kIconLine, kResync + kSilence + kTick, &skipped))
      << "no icon while mpv is stopped";
  mpv.process().sendSignal(SIGCONT);
  // Back, it is read as a player just found: at the latest by the read after its settling.
  EXPECT_TRUE(lineWithin(trackLine("The Band", "First Song"), kSettling + kSilence + kTick))
      << "the track did not come back after SIGCONT";
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

TEST_F(HeadlessProgramTest, ARestartedSessionBusIsReconnectedAndMpvFoundAgain) {
  auto mpv = std::make_unique<MpvPlayer>(
      std::vector<MpvPlayer::Track>{{"First Song", "The Band", 120}}, bus.folder());
  startProgram();
  ASSERT_TRUE(lineWithin(trackLine("The Band", "First Song"), seconds(10)));
  mpv.reset();
  bus.stop();
  EXPECT_TRUE(lineWithin(kIconLine, seconds(5)));
  ASSERT_TRUE(bus.start());
  const auto restarted = Clock::now();
  mpv = std::make_unique<MpvPlayer>(std::vector<MpvPlayer::Track>{{"Second Song", "The Band", 120}},
                                    bus.folder());
  EXPECT_TRUE(lineWithin(trackLine("The Band", "Second Song"), seconds(10)));
  EXPECT_LT(Clock::now() - restarted, seconds(10));
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

TEST_F(HeadlessProgramTest, ThirtySecondsWithMpvCostAtMostTwoCalls) {
  MpvPlayer mpv({{"First Song", "The Band", 120}}, bus.folder());
  startProgram();
  ASSERT_TRUE(lineWithin(trackLine("The Band", "First Song"), seconds(10)));
  const std::string owner = ownerOf(MpvPlayer::kBusName);
  ASSERT_FALSE(owner.empty());
  BusCallCounter counter(bus.address(), owner);
  const int before = counter.settledCount();
  ASSERT_GE(before, 0) << "dbus-monitor never showed a marker";
  std::this_thread::sleep_for(seconds(30));
  const int calls = counter.settledCount() - before;
  std::printf("calls to mpv in 30 s, panel closed: %d\n", calls);
  // mpv announces its changes: its ticks are answered from them, with one re-sync in 30 s.
  EXPECT_LE(calls, 2);
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

}  // namespace

namespace {

TEST_F(HeadlessProgramTest, AFlappingNameIsShownAtMostAFewTimesASecondAndSettlesOnItsLastState) {
  FakeMprisPlayer player("flappy");
  player.setMetadata({{"xesam:title", sdbus::Variant(std::string("Song"))},
                      {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}});
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startProgram();
  ASSERT_TRUE(lineWithin(trackLine("Ann", "Song"), kTick));

  // Gone and back every 10 ms, for some seconds; it ends owning its name again.
  player.flap(milliseconds(10), 400);
  const auto start = Clock::now();
  int lines = 0;
  std::string last = trackLine("Ann", "Song");
  std::optional<Clock::time_point> settled;
  auto lastLineAt = start;
  const auto deadline = start + seconds(60);
  while (before(deadline) && (!settled || Clock::now() < *settled + seconds(2))) {
    if (!settled && !player.flapping())
      settled = Clock::now();
    if (auto line = program->readLine(milliseconds(20))) {
      ++lines;
      last = *line;
      lastLineAt = Clock::now();
    }
  }
  ASSERT_TRUE(settled) << "the flapping never ended";
  const double flappedFor = std::chrono::duration<double>(*settled - start).count();
  std::printf("flapping for %.1f s printed %d lines\n", flappedFor, lines);
  // A line per post at the most, and a tick's now and then.
  EXPECT_LE(lines, static_cast<int>(flappedFor * 1000 / kPostPeriod.count()) + 4);
  EXPECT_EQ(last, trackLine("Ann", "Song"));
  EXPECT_LT(lastLineAt, *settled + seconds(1)) << "the last state came long after the name settled";
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

// A socket that takes connections and never says a word: the bus set-up waits on it, the
// program does not.
TEST_F(HeadlessProgramTest, ABusThatNeverAnswersDoesNotHoldUpTheIcon) {
  const std::string path = bus.folder() + "/silent-bus";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 16), 0);

  const std::string busAddress = ::getenv("DBUS_SESSION_BUS_ADDRESS");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + path).c_str(), 1);
  const auto started = Clock::now();
  startProgram();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1);
  EXPECT_EQ(program->readLine(seconds(1)), kIconLine);
  EXPECT_LT(Clock::now() - started, seconds(1));
  // It keeps trying, a second an attempt at the most, and still ends when told.
  std::this_thread::sleep_for(milliseconds(2500));
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0) << "the silent bus held up the end";
  ::close(listener);
}

}  // namespace
