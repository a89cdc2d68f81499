/*
 * Checks how a command becomes a guarded script, and what the caller gets back and sees printed
 * for each kind of script service. A ScopedScriptService puts a service in place, the command goes
 * through Audrix::executeAppleScriptWithString, and the test compares the returned optional and
 * the captured standard output. The same checks run against a recording fake, the demo player and
 * the real osascript runner. For the last, StandInProgram writes a small shell script to a
 * temporary folder, where it records its arguments and answers by the end of the script text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "Audrix/Audrix.h"
#include "BridgeTest.h"
#include "CapturedStdout.h"
#include "RecordingScriptService.h"
#include "ScopedScriptService.h"
#include "platform/DemoPlayer.h"
#include "platform/OsascriptRunner.h"

namespace {

using ScriptRunnerTest = BridgeTest;

// The script must be the fixed guard followed by the command byte for byte: quotes are not
// escaped, blanks are not trimmed, and an empty command still sends the guard with its trailing
// blank.
TEST_F(ScriptRunnerTest, PutsTheGuardInFrontOfTheCommandAndNothingElse) {
  struct Case {
    const char* name;
    std::string command;
    std::string script;
  };
  const Case cases[] = {
      {"query", "get player state",
       "if application \"Audrix\" is running then tell application \"Audrix\" to get player "
       "state"},
      {"double quotes unescaped", R"(display dialog "say \"hi\"")",
       R"(if application "Audrix" is running then tell application "Audrix" to display dialog "say \"hi\"")"},
      {"empty command", "",
       "if application \"Audrix\" is running then tell application \"Audrix\" to "},
      {"blanks and line feed kept", "  play \n",
       "if application \"Audrix\" is running then tell application \"Audrix\" to   play \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    Audrix::executeAppleScriptWithString(c.command);
    EXPECT_EQ(player().scripts(), std::vector<std::string>{c.script});
  }
}

TEST(ScriptRunnerWithoutService, GivesNoAnswerAndWritesNothing) {
  // With a null service there is nothing to run the script, which must give nullopt and not count
  // as an error worth printing.
  ScopedScriptService<platform::ScriptService> none{nullptr};
  CapturedStdout out;
  EXPECT_EQ(Audrix::executeAppleScriptWithString("get player state"), std::nullopt);
  EXPECT_EQ(out.take(), "");
}

// The osascript stand-in: answers by the command at the end of the script, and keeps its
// arguments so a test can see what reached the process.
constexpr const char* kStandInScript = R"(#!/bin/sh
dir=$(dirname "$0")
printf '%s' "$#" > "$dir/argc"
printf '%s' "$1" > "$dir/option"
printf '%s' "$2" > "$dir/script"
case "$2" in
  *" to get name of current track") printf 'Harbour Lights\n' ;;
  *" to get artist of current track") printf '\n' ;;
  *" to get player state") printf 'kPSp\n\n' ;;
  *" to play") ;;
  *" to get sound volume") printf '55\n' ;;
  *" to set sound volume to "*) ;;
  *" to get album of current track") printf 'Low Tide\n' ;;
  *" to get name") printf 'Audrix\n' ;;
  *" to pause") printf 'execution error: Audrix got an error: boom (-1708)\n' >&2; exit 1 ;;
  *) printf 'syntax error: unknown command\n' >&2; exit 3 ;;
esac
)";

class StandInProgram {
 public:
  StandInProgram() {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/audrix-osascript-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before anything starts it.
    std::ofstream(dir_ / "osascript") << kStandInScript;
    std::filesystem::permissions(dir_ / "osascript", std::filesystem::perms::owner_all);
  }
  ~StandInProgram() { std::filesystem::remove_all(dir_); }

  std::string path() const { return (dir_ / "osascript").string(); }
  // Reads one of the files the script wrote beside itself: argc, option or script. Each run
  // overwrites them, so only the last call can be seen. Unformatted get keeps blanks and line
  // feeds, and a file that was never written reads as an empty string.
  std::string recorded(const char* what) const {
    std::ifstream in(dir_ / what, std::ios::binary);
    std::string text;
    for (char c; in.get(c);) {
      text += c;
    }
    return text;
  }

 private:
  std::filesystem::path dir_;
};

enum class Service { fake, fakeNotRunning, demo, osascript };

struct AnswerCase {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  Service service;
  std::string command;
  // nullopt means no text at all, while an empty string is an answer that happens to be empty; the
  // rows keep the two apart.
  std::optional<std::string> answer;
  std::string output;  // all of standard output: the "error: " line or nothing
};

std::string guarded(const std::string& command) {
  return "if application \"Audrix\" is running then tell application \"Audrix\" to " + command;
}

class ScriptAnswerTest : public ::testing::TestWithParam<AnswerCase> {
 protected:
  // Written once and shared by the rows of the suite; makeService reads it from a test body, which
  // runs after this.
  static void SetUpTestSuite() { standIn_ = new StandInProgram; }
  static void TearDownTestSuite() {
    delete standIn_;
    standIn_ = nullptr;
  }

  static std::shared_ptr<platform::ScriptService> makeService(Service service) {
    switch (service) {
      case Service::fake:
      case Service::fakeNotRunning: {
        auto fake = std::make_shared<RecordingScriptService>();
        fake->answerText("get name of current track", "Harbour Lights");
        fake->answerText("get artist of current track", "");
        fake->answerNoText("play");
        fake->answerNothing("get player state");
        fake->answerError("pause", "Audrix got an error: boom", -1708);
        // Both fake variants get the same answers, so with the flag off even the prepared text and
        // the prepared error must not come through.
        fake->setRunning(service == Service::fake);
        return fake;
      }
      case Service::demo:
        return platform::makeDemoScriptService();
      case Service::osascript:
        return std::make_shared<platform::OsascriptRunner>(standIn_->path());
    }
    return nullptr;
  }

  static StandInProgram* standIn_;
};

StandInProgram* ScriptAnswerTest::standIn_ = nullptr;

TEST_P(ScriptAnswerTest, AnswersAndWritesTheErrorLineOnlyOnFailure) {
  const auto& c = GetParam();
  ScopedScriptService<platform::ScriptService> service{makeService(c.service)};
  CapturedStdout out;
  const auto answer = Audrix::executeAppleScriptWithString(c.command);
  EXPECT_EQ(out.take(), c.output);
  EXPECT_EQ(answer, c.answer);
}

// Taken from the playlist itself, so the demo_present row follows a change of its first entry.
const std::string kDemoTitle = platform::demoPlaylist().front().title;

// The osascript rows pin down how program output becomes an answer. One trailing line feed is
// removed: "kPSp\n\n" gives "kPSp\n", a lone line feed gives a present but empty string, and no
// output gives nullopt. On failure the number is the exit status 1, not the -1708 inside the
// message, and the message is the program's standard error without its final line feed.
INSTANTIATE_TEST_SUITE_P(
    AllServices, ScriptAnswerTest,
    ::testing::Values(
        AnswerCase{"fake_present", Service::fake, "get name of current track", "Harbour Lights",
                   ""},
        AnswerCase{"fake_empty_is_present", Service::fake, "get artist of current track", "", ""},
        AnswerCase{"fake_no_text_form", Service::fake, "play", std::nullopt, ""},
        AnswerCase{"fake_no_descriptor_no_error", Service::fake, "get player state", std::nullopt,
                   ""},
        AnswerCase{"fake_error", Service::fake, "pause", std::nullopt,
                   "error: {message = \"Audrix got an error: boom\"; number = -1708}\n"},
        AnswerCase{"fake_not_running", Service::fakeNotRunning, "get name of current track",
                   std::nullopt, ""},
        AnswerCase{"fake_not_running_error_command", Service::fakeNotRunning, "pause", std::nullopt,
                   ""},
        AnswerCase{"demo_present", Service::demo, "get name of current track", kDemoTitle, ""},
        AnswerCase{"demo_state", Service::demo, "get player state", "kPSP", ""},
        AnswerCase{"demo_no_text_form", Service::demo, "play", std::nullopt, ""},
        AnswerCase{"demo_empty_command_rejected", Service::demo, "", std::nullopt,
                   "error: {message = \"Expected expression but found end of script.\"; "
                   "number = -2741}\n"},
        AnswerCase{"osascript_present", Service::osascript, "get name of current track",
                   "Harbour Lights", ""},
        AnswerCase{"osascript_lone_line_feed_is_empty", Service::osascript,
                   "get artist of current track", "", ""},
        AnswerCase{"osascript_only_one_line_feed_removed", Service::osascript, "get player state",
                   "kPSp\n", ""},
        AnswerCase{"osascript_no_output", Service::osascript, "play", std::nullopt, ""},
        AnswerCase{"osascript_failure", Service::osascript, "pause", std::nullopt,
                   "error: {message = \"execution error: Audrix got an error: boom (-1708)\"; "
                   "number = 1}\n"}),
    [](const ::testing::TestParamInfo<AnswerCase>& row) { return std::string(row.param.name); });

TEST(ScriptRunnerThroughOsascript, TheVolumeAndAlbumCommandsReachTheProgramAsWritten) {
  StandInProgram standIn;
  ScopedScriptService<platform::ScriptService> service{
      std::make_shared<platform::OsascriptRunner>(standIn.path())};
  CapturedStdout out;
  EXPECT_EQ(Audrix::soundVolume(), 55);
  EXPECT_EQ(standIn.recorded("script"), guarded("get sound volume"));
  EXPECT_EQ(Audrix::currentTrack()->album(), "Low Tide");
  EXPECT_EQ(standIn.recorded("script"), guarded("get album of current track"));
  Audrix::setSoundVolume(140);
  EXPECT_EQ(standIn.recorded("script"), guarded("set sound volume to 100"));
  EXPECT_EQ(out.take(), "") << "every one of them was answered";
}

TEST(ScriptRunnerThroughOsascript, ThePlayersNameIsAskedAsWritten) {
  StandInProgram standIn;
  ScopedScriptService<platform::ScriptService> service{
      std::make_shared<platform::OsascriptRunner>(standIn.path())};
  EXPECT_EQ(Audrix::playerName(), "Audrix");
  EXPECT_EQ(standIn.recorded("script"), guarded("get name"));
}

TEST(ScriptRunnerThroughOsascript, PassesTheScriptAsOneArgumentUnchanged) {
  StandInProgram standIn;
  ScopedScriptService<platform::ScriptService> service{
      std::make_shared<platform::OsascriptRunner>(standIn.path())};
  // Quotes, a variable, backticks and a backslash would not survive if a shell or an escaping step
  // handled the text. In this raw string \n is two characters, not a line feed.
  const std::string command = R"(get "it's" $HOME; `true` \n)";
  CapturedStdout out;
  Audrix::executeAppleScriptWithString(command);
  out.take();
  EXPECT_EQ(standIn.recorded("argc"), "2");
  EXPECT_EQ(standIn.recorded("option"), "-e");
  EXPECT_EQ(standIn.recorded("script"), guarded(command));
}

}  // namespace
