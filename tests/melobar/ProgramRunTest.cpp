// The built program, run as a user would: its status lines with the demo player and with a
// stand-in for osascript, its exit statuses, and an orderly end on SIGTERM.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ChildProcess.h"

using namespace std::chrono_literals;

namespace {

const std::string program = MELOBAR_PROGRAM;
const std::string standIn = MELOBAR_STANDIN;
const std::string iconLine = R"({"title":null,"image":"StatusBarButtonImage"})";

std::vector<std::string> lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> result;
  for (std::string line; std::getline(in, line);) {
    result.push_back(line);
  }
  return result;
}

void endsInOrder(ChildProcess& child) {
  child.sendSignal(SIGTERM);
  EXPECT_EQ(child.waitForExit(5s), 0) << "SIGTERM ends the program in the orderly way";
}

// The next track's line, which comes seconds later, is DemoProgramTest's, on a manual clock.
TEST(ProgramRun, TheDemoPrintsItsFirstTrackAtOnce) {
  ChildProcess child({program, "--headless", "--demo"}, ChildProcess::Output::Capture);
  const std::optional<std::string> first = child.readLine(2s);
  ASSERT_TRUE(first) << "no status line within two seconds of the start";
  EXPECT_EQ(*first, R"({"title":"Nora Vale - Harbour Lights ","image":null})");
  endsInOrder(child);
}

class StandInRun : public ::testing::Test {
 protected:
  StandInRun() {
    log = ::testing::TempDir() + "melobar-standin-" + std::to_string(::getpid()) + ".log";
    std::remove(log.c_str());
    ::setenv("STANDIN_LOG", log.c_str(), 1);
  }
  ~StandInRun() override {
    for (const char* name :
         {"STANDIN_LOG", "STANDIN_STATE", "STANDIN_ARTIST", "STANDIN_TITLE", "STANDIN_HANG"}) {
      ::unsetenv(name);
    }
    std::remove(log.c_str());
  }
  std::string log;
};

TEST_F(StandInRun, ItShowsWhatTheProgramAnswersAndAsksAgainEveryFiveSeconds) {
  ::setenv("STANDIN_STATE", "kPSP", 1);
  ::setenv("STANDIN_ARTIST", "A", 1);
  ::setenv("STANDIN_TITLE", "B", 1);
  ChildProcess child({program, "--headless", "--osascript=" + standIn},
                     ChildProcess::Output::Capture);
  EXPECT_EQ(child.readLine(5s), R"({"title":"A - B ","image":null})");
  EXPECT_EQ(child.readLine(5800ms), std::nullopt) << "the tick changed nothing, so no line";
  endsInOrder(child);

  const std::string prefix =
      R"(if application "Audrix" is running then tell application "Audrix" to )";
  const std::vector<std::string> oneRedraw{prefix + "get player state",
                                           prefix + "get artist of current track",
                                           prefix + "get name of current track"};
  // The launch draws the text, and asks for the album of its tool tip; the tick finds nothing
  // new to draw.
  std::vector<std::string> launchAndTick = oneRedraw;
  launchAndTick.push_back(prefix + "get album of current track");
  launchAndTick.insert(launchAndTick.end(), oneRedraw.begin(), oneRedraw.end());
  EXPECT_EQ(lines(log), launchAndTick);
}

TEST_F(StandInRun, APlayerThatAnswersNothingShowsTheIcon) {
  ChildProcess child({program, "--headless", "--osascript=" + standIn},
                     ChildProcess::Output::Capture);
  EXPECT_EQ(child.readLine(5s), iconLine);
  endsInOrder(child);
}

TEST_F(StandInRun, AProgramThatHangsIsCutShortAndTheRestOfTheRefreshIsShown) {
  ::setenv("STANDIN_STATE", "kPSP", 1);
  ::setenv("STANDIN_ARTIST", "A", 1);
  ::setenv("STANDIN_TITLE", "B", 1);
  ::setenv("STANDIN_HANG", "get player state", 1);
  ChildProcess child({program, "--headless", "--osascript=" + standIn},
                     ChildProcess::Output::CaptureBoth);
  // Once waited for ten seconds per query; now the refresh's bound, then the other answers.
  // The time-out is reported on standard error: standard output carries status lines only.
  EXPECT_EQ(child.readErrorLine(2s), R"(error: {message = "timed out"; number = -1712})");
  EXPECT_EQ(child.readLine(1s), R"({"title":"A - B ","image":null})");
  EXPECT_EQ(child.readLine(5800ms), std::nullopt)
      << "the tick's time-out of the same query is not news";
  endsInOrder(child);
  // The launch asked all three, the hung query included, and its redraw the album; the tick,
  // its bound spent on the hung query, answered the artist and title from what it was told.
  const std::string prefix =
      R"(if application "Audrix" is running then tell application "Audrix" to )";
  EXPECT_EQ(lines(log), (std::vector<std::string>{
                            prefix + "get player state", prefix + "get artist of current track",
                            prefix + "get name of current track",
                            prefix + "get album of current track", prefix + "get player state"}));
}

// One clear line on standard error and status 1, before anything is shown.
TEST(ProgramStart, AProgramThatCannotBeRunEndsTheStart) {
  for (const std::string& bad : {std::string("/nonexistent/osascript"), std::string("/dev/null")}) {
    ChildProcess child(
        {"/bin/sh", "-c", "exec \"$0\" --headless --osascript=\"$1\" 2>&1", program, bad},
        ChildProcess::Output::Capture);
    const std::string reason =
        bad == "/dev/null" ? "Permission denied" : "No such file or directory";
    EXPECT_EQ(child.readLine(5s), "melobar: cannot run " + bad + ": " + reason);
    EXPECT_EQ(child.readLine(5s), std::nullopt);
    EXPECT_EQ(child.waitForExit(5s), 1);
  }
}

struct ExitRow {
  const char* name;
  std::vector<std::string> arguments;
  int status;
  const char* firstLine;  // of standard output; empty: none expected
};

class ProgramExitTest : public ::testing::TestWithParam<ExitRow> {};

TEST_P(ProgramExitTest, ExitsWithItsStatus) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  ChildProcess child(argv, ChildProcess::Output::Capture);
  const std::optional<std::string> line = child.readLine(5s);
  EXPECT_EQ(line.value_or(""), GetParam().firstLine);
  EXPECT_EQ(child.waitForExit(5s), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProgramExitTest,
    ::testing::Values(
        ExitRow{"Version", {"--version"}, 0, "melobar " MELOBAR_VERSION " (Audrix 1.0)"},
        ExitRow{"Help",
                {"--help"},
                0,
                "Usage: melobar [--demo | --player NAME | --osascript[=PROGRAM]]"},
        ExitRow{"UnknownOption", {"--loud"}, 2, ""},
        ExitRow{"TwoPlayers", {"--demo", "--player", "vlc"}, 2, ""}),
    [](const auto& row) { return row.param.name; });

}  // namespace
