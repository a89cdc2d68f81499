// The built program's --headless lines as the bars that read them expect them: each format's
// lines, one per visible change, --once, and the end of the run when the reader goes away.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"

using namespace std::chrono_literals;

namespace {

const std::string program = MELOBAR_PROGRAM;
const std::string standIn = MELOBAR_STANDIN;

// The stand-in player's answers, in a file it reads on every call.
class StandInPlayer {
 public:
  StandInPlayer() {
    file_ = ::testing::TempDir() + "melobar-formats-" + std::to_string(::getpid()) + ".sh";
    ::setenv("STANDIN_FILE", file_.c_str(), 1);
  }
  ~StandInPlayer() {
    ::unsetenv("STANDIN_FILE");
    std::remove(file_.c_str());
  }
  // Empty values leave the answer out (the player gives none).
  void answer(const std::string& state, const std::string& artist, const std::string& title) {
    const std::string next = file_ + ".new";
    std::ofstream out(next);
    const auto line = [&](const char* name, const std::string& value) {
      out << (value.empty() ? std::string("unset ") + name : std::string(name) + "='" + value + "'")
          << '\n';
    };
    line("STANDIN_STATE", state);
    line("STANDIN_ARTIST", artist);
    line("STANDIN_TITLE", title);
    out.close();
    std::rename(next.c_str(), file_.c_str());  // whole, never half written
  }

 private:
  std::string file_;
};

struct FormatRow {
  const char* name;
  const char* format;
  std::string state, artist, title;
  std::string line;
};

class OnceTest : public ::testing::TestWithParam<FormatRow> {};

// What a bar that runs a command now and then gets: the line, once, and status 0.
TEST_P(OnceTest, PrintsTheCurrentLineAndExits) {
  const FormatRow& row = GetParam();
  StandInPlayer player;
  player.answer(row.state, row.artist, row.title);
  ChildProcess child(
      {program, "--osascript=" + standIn, "--format=" + std::string(row.format), "--once"},
      ChildProcess::Output::Capture);
  EXPECT_EQ(child.readLine(5s), row.line);
  EXPECT_EQ(child.readLine(5s), std::nullopt) << "one line only";
  EXPECT_EQ(child.waitForExit(5s), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OnceTest,
    ::testing::Values(
        FormatRow{"Json", "json", "kPSP", "A", "B", R"({"title":"A - B ","image":null})"},
        FormatRow{"JsonIcon", "json", "", "", "",
                  R"({"title":null,"image":"StatusBarButtonImage"})"},
        FormatRow{"Waybar", "waybar", "kPSP", "A", "B",
                  R"({"text":"A - B ","tooltip":"A\nB","class":"playing","alt":"playing"})"},
        FormatRow{"WaybarPaused", "waybar", "kPSp", "A", "B",
                  R"({"text":"A - B ","tooltip":"A\nB","class":"paused","alt":"paused"})"},
        // Waybar reads text and tool tip as Pango markup.
        FormatRow{"WaybarMarkup", "waybar", "kPSP", "Tom & Jerry", "<Live>",
                  R"({"text":"Tom &amp; Jerry - &lt;Live&gt; ","tooltip":"Tom &amp; Jerry\n)"
                  R"(&lt;Live&gt;","class":"playing","alt":"playing"})"},
        FormatRow{"WaybarIcon", "waybar", "", "", "",
                  "{\"text\":\"\u266A\",\"tooltip\":\"\",\"class\":\"none\",\"alt\":\"none\"}"},
        FormatRow{"Text", "text", "kPSP", "A", "B", "A - B "},
        FormatRow{"TextIcon", "text", "", "", "", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// A state change alone changes what Waybar shows (its class), and nothing of the other two.
TEST(StatusFormatRun, OneLinePerVisibleChangeInEachFormat) {
  StandInPlayer player;
  player.answer("kPSP", "A", "B");
  const auto start = [](const char* format) {
    return std::make_unique<ChildProcess>(
        std::vector<std::string>{program, "--osascript=" + standIn, "--headless",
                                 std::string("--format=") + format},
        ChildProcess::Output::Capture);
  };
  auto json = start("json");
  auto waybar = start("waybar");
  auto text = start("text");
  EXPECT_EQ(json->readLine(5s), R"({"title":"A - B ","image":null})");
  EXPECT_EQ(waybar->readLine(5s),
            R"({"text":"A - B ","tooltip":"A\nB","class":"playing","alt":"playing"})");
  EXPECT_EQ(text->readLine(5s), "A - B ");

  player.answer("kPSp", "A", "B");  // seen at the next 5 s refresh
  EXPECT_EQ(waybar->readLine(7s),
            R"({"text":"A - B ","tooltip":"A\nB","class":"paused","alt":"paused"})");
  EXPECT_EQ(json->readLine(500ms), std::nullopt);
  EXPECT_EQ(text->readLine(500ms), std::nullopt);

  player.answer("kPSp", "A", "C");
  EXPECT_EQ(waybar->readLine(7s),
            R"({"text":"A - C ","tooltip":"A\nC","class":"paused","alt":"paused"})");
  EXPECT_EQ(json->readLine(2s), R"({"title":"A - C ","image":null})");
  EXPECT_EQ(text->readLine(2s), "A - C ");
  for (auto* child : {json.get(), waybar.get(), text.get()}) {
    child->sendSignal(SIGTERM);
    EXPECT_EQ(child->waitForExit(5s), 0);
  }
}

// A script program that fails every script, as osascript does when the player refuses.
class FailingPlayer {
 public:
  FailingPlayer() {
    path_ = ::testing::TempDir() + "melobar-failing-" + std::to_string(::getpid()) + ".sh";
    std::ofstream out(path_);
    out << "#!/bin/sh\necho 'execution error: Not authorised. (-1743)' >&2\nexit 1\n";
    out.close();
    ::chmod(path_.c_str(), 0755);
  }
  ~FailingPlayer() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct FailingRow {
  const char* name;
  std::vector<std::string> options;
  const char* firstLine;
};

class FailingScriptsTest : public ::testing::TestWithParam<FailingRow> {};

// A bar parses standard output: the "error: " lines go to standard error, every one of them.
TEST_P(FailingScriptsTest, StatusLinesOnStandardOutputAndTheFailuresOnStandardError) {
  const FailingRow& row = GetParam();
  FailingPlayer player;
  std::vector<std::string> argv{program, "--osascript=" + player.path()};
  argv.insert(argv.end(), row.options.begin(), row.options.end());
  ChildProcess child(argv, ChildProcess::Output::CaptureBoth);
  EXPECT_EQ(child.readLine(5s), row.firstLine);
  // The refresh at launch asks for the state and the artist: two failures, two lines.
  const auto error = child.readErrorLine(5s);
  ASSERT_TRUE(error) << "no error line on standard error";
  EXPECT_EQ(error->rfind("error: {", 0), 0u) << *error;
  EXPECT_NE(error->find("Not authorised"), std::string::npos) << *error;
  EXPECT_EQ(child.readErrorLine(5s).value_or("").rfind("error: {", 0), 0u);
  child.sendSignal(SIGTERM);
  EXPECT_EQ(child.waitForExit(5s), 0);
  while (const auto line = child.readLine(1s)) {
    EXPECT_EQ(line->rfind('{', 0), 0u) << "not JSON: " << *line;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, FailingScriptsTest,
    ::testing::Values(
        FailingRow{"Waybar",
                   {"--headless", "--format=waybar"},
                   "{\"text\":\"\u266A\",\"tooltip\":\"\",\"class\":\"none\",\"alt\":\"none\"}"},
        FailingRow{"OnceJson", {"--once"}, R"({"title":null,"image":"StatusBarButtonImage"})"}),
    [](const auto& row) { return std::string(row.param.name); });

struct ReaderRow {
  const char* name;
  bool ignoreSigpipe;  // as Waybar's children inherit it
  const char* format;
};

class ReaderGoneTest : public ::testing::TestWithParam<ReaderRow> {};

// The demo's next line is 20 s or more away, so only watching the descriptor ends it in time.
TEST_P(ReaderGoneTest, TheRunEndsWithStatusZeroSoonAfter) {
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const std::string format = std::string("--format=") + GetParam().format;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGPIPE, GetParam().ignoreSigpipe ? SIG_IGN : SIG_DFL);
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(program.c_str(), program.c_str(), "--headless", "--demo", format.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line, as `head -n 1` reads it.
  std::string line;
  char c = 0;
  while (::read(out[0], &c, 1) == 1 && c != '\n') {
    line += c;
  }
  EXPECT_FALSE(line.empty()) << "no first line";
  ::close(out[0]);

  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  pid_t ended = 0;
  while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && before(deadline)) {
    std::this_thread::sleep_for(20ms);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "still running 3 s after its reader went away";
  }
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ReaderGoneTest,
                         ::testing::Values(ReaderRow{"SigpipeIgnored", true, "json"},
                                           ReaderRow{"SigpipeDefault", false, "json"},
                                           ReaderRow{"WaybarSigpipeIgnored", true, "waybar"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
