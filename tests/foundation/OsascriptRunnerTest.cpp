#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "platform/OsascriptRunner.h"

namespace {

using namespace std::chrono_literals;
using platform::CallBudget;
using platform::OsascriptRunner;
using platform::ScriptOutcome;

// For the cases that are about answers, not time: a bound no loaded machine comes near.
const CallBudget::Limits kPatient{20s, 20s, 50ms};

// `text` without a value expects a result that carries no text, which is not the same as an empty
// text.
struct AnswerCase {
  const char* name;
  std::string script;
  std::optional<std::string> text;
};

class OsascriptAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OsascriptAnswer, IsTheOutputLessOneLineFeed) {
  Watchdog watchdog(30s, "the osascript stand-in");
  OsascriptRunner runner(OSASCRIPT_STANDIN, kPatient);
  const auto outcome = runner.execute(GetParam().script);
  ASSERT_TRUE(outcome.descriptor.has_value())
      << outcome.error.value_or(platform::ErrorInfo()).description();
  EXPECT_EQ(outcome.descriptor->stringValue, GetParam().text);
  EXPECT_FALSE(outcome.error.has_value());
}

// Holds quotes, a double space, a tab and signs a shell would act on. Had a shell seen the script,
// `$HOME` and the backquotes would be replaced; had it been split at its spaces, `argc` would
// exceed 3.
const std::string kQuoted =
    "if application \"Audrix\" is running then tell application \"Audrix\" to get "
    "name of \"it's  two\tspaces\" -- $HOME `id` ; *";

INSTANTIATE_TEST_SUITE_P(
    Table, OsascriptAnswer,
    ::testing::Values(AnswerCase{"NoOutputIsNoText", "empty", std::nullopt},
                      AnswerCase{"ALoneLineFeedIsAnEmptyText", "newline", ""},
                      AnswerCase{"OneLineFeedIsDropped", "text", "text"},
                      AnswerCase{"NoLineFeedToDrop", "bare", "text"},
                      AnswerCase{"OnlyTheLastLineFeedIsDropped", "lines", "a\nb\n"},
                      AnswerCase{"StandardInputIsEmpty", "stdin", "eof"},
                      AnswerCase{"TheScriptIsOneArgumentUnchanged", kQuoted, "argc=3|" + kQuoted}),
    [](const auto& row) { return std::string(row.param.name); });

// The program varies as well as the script, because some failures occur before any script is run.
struct FailureCase {
  const char* name;
  std::string program;
  std::string script;
  std::string message;
  std::int64_t number;
};

class OsascriptFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OsascriptFailure, GivesNoResultAndErrorInformation) {
  Watchdog watchdog(20s, "the osascript stand-in to fail");
  // Half a second for both bound and floor keeps the "sleep" row short while leaving the other
  // rows time to fail by themselves.
  OsascriptRunner runner(GetParam().program, {500ms, 500ms, 50ms});
  const auto outcome = runner.execute(GetParam().script);
  EXPECT_FALSE(outcome.descriptor.has_value());
  ASSERT_TRUE(outcome.error.has_value());
  // `std::get` throws on another type, so these lines also fix that the message is a string and
  // the number a 64-bit integer.
  EXPECT_EQ(std::get<std::string>(*outcome.error->find("message")), GetParam().message);
  EXPECT_EQ(std::get<std::int64_t>(*outcome.error->find("number")), GetParam().number);
}

// The exit numbers follow the shell's custom: 127 for a program not found, 126 for one that cannot
// be executed, 128 plus the signal for a killed one, so 143 for SIGTERM. The script with the NUL
// is built with its length of 5, as a plain literal would end after "te".
INSTANTIATE_TEST_SUITE_P(
    Table, OsascriptFailure,
    ::testing::Values(
        FailureCase{"NonZeroExitGivesStandardError", OSASCRIPT_STANDIN, "fail",
                    "0:5: syntax error: Expected expression but found end of script. (-2741)", 1},
        FailureCase{"SilentFailureIsDescribed", OSASCRIPT_STANDIN, "fail-silently",
                    std::string(OSASCRIPT_STANDIN) + " exited with status 3", 3},
        FailureCase{"ASignalIsDescribed", OSASCRIPT_STANDIN, "signal",
                    std::string(OSASCRIPT_STANDIN) + " was killed by SIGTERM", 128 + 15},
        FailureCase{"ProgramBeyondTheTimeLimitIsKilled", OSASCRIPT_STANDIN, "sleep", "timed out",
                    -1712},
        FailureCase{"MissingProgram", "/nonexistent/osascript", "text",
                    "cannot run /nonexistent/osascript: No such file or directory", 127},
        FailureCase{"ProgramNotOnThePath", "melobar-no-such-program", "text",
                    "cannot run melobar-no-such-program: No such file or directory", 127},
        FailureCase{"ProgramThatIsNoProgram", "/dev/null", "text",
                    "cannot run /dev/null: Permission denied", 126},
        FailureCase{"ANulWouldCutTheScriptShort", OSASCRIPT_STANDIN, std::string("te\0xt", 5),
                    "The script contains a NUL character.", -2741}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OsascriptRunner, ReadsLargeOutputOnBothStreamsInFull) {
  Watchdog watchdog(30s, "the stand-in writing a megabyte on each stream");
  OsascriptRunner runner(OSASCRIPT_STANDIN, kPatient);
  // A pipe holds far less than a megabyte, so the program blocks until somebody reads. Reading one
  // stream to its end before the other would leave both sides waiting.
  const auto outcome = runner.execute("big");
  ASSERT_TRUE(outcome.descriptor && outcome.descriptor->stringValue);
  EXPECT_EQ(outcome.descriptor->stringValue->size(), 256u * 4096u);
}

TEST(OsascriptRunner, TheChildInheritsNoOtherDescriptor) {
  Watchdog watchdog(30s, "the stand-in listing its descriptors");
  // An open descriptor without the flag passes to a child by default, so the runner itself has to
  // keep it back. No text below means that the program had nothing to list.
  const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaky, 0);
  OsascriptRunner runner(OSASCRIPT_STANDIN, kPatient);
  const auto outcome = runner.execute("descriptors");
  ::close(leaky);
  ASSERT_TRUE(outcome.descriptor.has_value());
  EXPECT_EQ(outcome.descriptor->stringValue, std::nullopt) << "inherited descriptors";
}

// A refresh of the panel as the bridge sends it: a dozen queries with no pause between them.
TEST(OsascriptRunner, AHungProgramIsKilledWithinTheRefreshBoundAndTheRefreshGoesOn) {
  Watchdog watchdog(20s, "a refresh against a program that hangs");
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto limits = CallBudget::refreshLimits();
  const auto start = std::chrono::steady_clock::now();
  // Spends the whole bound of this refresh, and its time-out is the one that gets reported.
  const auto first = runner.execute("sleep");
  ASSERT_TRUE(first.error.has_value());
  EXPECT_EQ(std::get<std::int64_t>(*first.error->find("number")), -1712);
  // These follow without a pause, so they belong to the same refresh and get only the floor each.
  // Their outcome has neither result nor error.
  for (int query = 0; query < 11; ++query) {
    const auto again = runner.execute("sleep");
    EXPECT_FALSE(again.descriptor.has_value());
    EXPECT_FALSE(again.error.has_value()) << "a time-out is reported once, not per query";
  }
  const auto waited = std::chrono::steady_clock::now() - start;
  // The refresh waited its bound and then the floor for each further query; the stand-in's
  // own 30 s were never waited for. A wide margin for a loaded machine.
  EXPECT_LT(waited, limits.bound + 11 * limits.floor + 1s);

  // Other scripts still answer, and do not make the hung one news again.
  std::this_thread::sleep_for(limits.gap);
  EXPECT_EQ(runner.execute("text").descriptor.value_or(platform::Descriptor{}).stringValue, "text");
  // Reported already, and "sleep" has not answered since; the answer to "text" does not count for
  // it.
  EXPECT_FALSE(runner.execute("sleep").error.has_value());
}

TEST(OsascriptRunner, AScriptAnsweredAgainReportsItsNextTimeOut) {
  Watchdog watchdog(20s, "a program that hangs, answers, and hangs again");
  // While this file exists the script hangs; without it the script answers "awake". The process id
  // keeps test runs at the same time from sharing the file.
  const std::string flag = ::testing::TempDir() + "osascript-hang-" + std::to_string(::getpid());
  const std::string script = "hang-while " + flag;
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto numberOf = [](const ScriptOutcome& outcome) {
    return outcome.error ? std::optional(std::get<std::int64_t>(*outcome.error->find("number")))
                         : std::nullopt;
  };
  // Opening for writing creates the file; its mere presence matters, so it stays empty.
  std::fclose(std::fopen(flag.c_str(), "w"));
  EXPECT_EQ(numberOf(runner.execute(script)), -1712);
  // Hangs as before but gives no error, since this script's time-out has been reported.
  EXPECT_EQ(numberOf(runner.execute(script)), std::nullopt);
  std::remove(flag.c_str());
  std::this_thread::sleep_for(CallBudget::refreshLimits().gap);
  EXPECT_EQ(runner.execute(script).descriptor.value_or(platform::Descriptor{}).stringValue,
            "awake");
  std::fclose(std::fopen(flag.c_str(), "w"));
  // Starts another refresh, so the script is run again with the whole bound. Its answer in between
  // makes the coming time-out news once more.
  std::this_thread::sleep_for(CallBudget::refreshLimits().gap);
  EXPECT_EQ(numberOf(runner.execute(script)), -1712);
  std::remove(flag.c_str());
}

TEST(OsascriptRunner, EachRefreshHasItsOwnBound) {
  Watchdog watchdog(20s, "two refreshes against a program that hangs");
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto limits = CallBudget::refreshLimits();
  for (int refresh = 0; refresh < 2; ++refresh) {
    const auto start = std::chrono::steady_clock::now();
    runner.execute("sleep");
    // In the second round this fails if the pause did not renew the budget: the call would be
    // killed at the floor, well before the bound.
    EXPECT_GE(std::chrono::steady_clock::now() - start, limits.bound)
        << "a new refresh gets the whole bound again";
    std::this_thread::sleep_for(limits.gap);
  }
}

// A refresh that has spent its bound on a program that hangs: a read answered before answers
// as it did at once, where a run would have been killed at the floor; one never answered still
// gets the floor; the next refresh asks the program again.
TEST(OsascriptRunner, PastTheBoundAReadAnsweredBeforeAnswersAsItDid) {
  Watchdog watchdog(20s, "refreshes against a program that starts to hang");
  const std::string flag = ::testing::TempDir() + "osascript-stale-" + std::to_string(::getpid());
  // Three scripts with a flag file each, as the runner remembers answers and time-outs by script.
  const std::string first = "hang-while " + flag + "-first";
  const std::string answered = "hang-while " + flag + "-answered";
  const std::string never = "hang-while " + flag + "-never";
  const auto gap = CallBudget::refreshLimits().gap;
  const auto numberOf = [](const ScriptOutcome& outcome) {
    return outcome.error ? std::optional(std::get<std::int64_t>(*outcome.error->find("number")))
                         : std::nullopt;
  };
  const auto textOf = [](const ScriptOutcome& outcome) {
    return outcome.descriptor ? outcome.descriptor->stringValue : std::nullopt;
  };
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  // No flag file exists yet, so this gives the runner an answer to fall back on later.
  ASSERT_EQ(textOf(runner.execute(answered)), "awake");
  for (const std::string& script : {first, answered, never}) {
    // "hang-while " is 11 characters long; the rest is the path of the flag file. From here on all
    // three scripts hang.
    std::fclose(std::fopen((script.substr(11)).c_str(), "w"));
  }
  std::this_thread::sleep_for(gap);
  // Uses up the bound, so the two calls below come when only the floor is left. `answered` repeats
  // its earlier text although its program would hang now; `never` has no earlier answer and has to
  // be run.
  EXPECT_EQ(numberOf(runner.execute(first)), -1712);
  EXPECT_EQ(textOf(runner.execute(answered)), "awake");
  EXPECT_EQ(numberOf(runner.execute(never)), -1712) << "killed at the floor";
  std::this_thread::sleep_for(gap);
  // With the bound renewed the old answer no longer stands in, and the hang shows as a time-out.
  EXPECT_EQ(numberOf(runner.execute(answered)), -1712) << "a new refresh asks the program";
  for (const std::string& script : {first, answered, never}) {
    std::remove(script.substr(11).c_str());
  }
}

// No `reason` means that the program can be run.
struct RunnableCase {
  const char* name;
  std::string program;
  std::optional<std::string> reason;
};

class OsascriptRunnable : public ::testing::TestWithParam<RunnableCase> {};

TEST_P(OsascriptRunnable, SaysWhyAProgramCannotBeRun) {
  EXPECT_EQ(OsascriptRunner(GetParam().program).whyNotRunnable(), GetParam().reason);
}

// The folder row matters because a folder usually has its execute bit set, which there means
// permission to enter; testing that bit alone would accept it. Names without a slash are looked up
// on the path.
INSTANTIATE_TEST_SUITE_P(
    Table, OsascriptRunnable,
    ::testing::Values(RunnableCase{"APath", OSASCRIPT_STANDIN, std::nullopt},
                      RunnableCase{"ANameOnThePath", "sh", std::nullopt},
                      RunnableCase{"AMissingPath", "/nonexistent/osascript",
                                   "cannot run /nonexistent/osascript: No such file or directory"},
                      RunnableCase{"ANameNotOnThePath", "melobar-no-such-program",
                                   "cannot run melobar-no-such-program: No such file or directory"},
                      RunnableCase{"AFileThatIsNoProgram", "/dev/null",
                                   "cannot run /dev/null: Permission denied"},
                      RunnableCase{"AFolder", "/tmp", "cannot run /tmp: Permission denied"},
                      // Executable, but neither ELF nor a script with an interpreter line.
                      RunnableCase{
                          "AnExecutableTextFile", NOT_A_PROGRAM,
                          std::string("cannot run ") + NOT_A_PROGRAM + ": Exec format error"}),
    [](const auto& row) { return std::string(row.param.name); });

// Reads the third field of the process's stat line, its state. A missing file means the process is
// gone, and 'Z' one that has ended but was not yet collected by its parent; both count as not
// running. The name, the second field, is read as one word, which holds for names without a space
// such as "sleep".
bool running(pid_t pid) {
  std::FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (stat == nullptr) {
    return false;
  }
  char state = 0;
  const bool read = std::fscanf(stat, "%*d %*s %c", &state) == 1;
  std::fclose(stat);
  return read && state != 'Z';
}

// A program whose every query leaves a daemon in a session of its own: each is gone when its
// query has answered, from whichever thread it ran.
TEST(OsascriptRunner, WhatAQueryLeftRunningEndsWithIt) {
  const std::string folder =
      ::testing::TempDir() + "osascript-daemons-" + std::to_string(::getpid());
  // Fails if the folder exists already, so pid files of an earlier run cannot be counted.
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const std::string program = folder + "/daemonizing";
  {
    std::FILE* script = std::fopen(program.c_str(), "w");
    ASSERT_NE(script, nullptr);
    // Inside the single quotes `$$` is the daemon's shell, whose pid `exec` passes on to `sleep`;
    // outside them it is the query's, which names the file. The query answers only once that file
    // has content, so the daemon surely started. The daemon's streams go to /dev/null so that it
    // does not hold the runner's pipes open.
    std::fprintf(script,
                 "#!/bin/sh\nsetsid -f sh -c 'echo $$ > \"$0\"; exec sleep 1000' \"%s/$$\" "
                 "</dev/null >/dev/null 2>&1\nwhile [ ! -s \"%s/$$\" ]; do sleep 0.01; done\n"
                 "echo answered\n",
                 folder.c_str(), folder.c_str());
    // Closed before the first run: the text must have reached the file, and Linux refuses to
    // execute a file still open for writing.
    std::fclose(script);
  }
  // `fopen` creates files without the execute bit.
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  Watchdog deadline(std::chrono::seconds(30), "the daemonizing queries");
  OsascriptRunner runner(program, kPatient);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // All threads share one runner, so ending what one query left behind must not disturb the
    // other three. A failed `ASSERT_TRUE` here leaves only this thread's function.
    threads.emplace_back([&runner] {
      const ScriptOutcome outcome = runner.execute("get name of current track");
      ASSERT_TRUE(outcome.descriptor);
      EXPECT_EQ(outcome.descriptor->stringValue, "answered");
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  int daemons = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    // The folder holds the program itself and one pid file for each query.
    if (entry.path() == program) {
      continue;
    }
    std::FILE* file = std::fopen(entry.path().c_str(), "r");
    int pid = 0;
    if (file != nullptr && std::fscanf(file, "%d", &pid) == 1) {
      ++daemons;
      EXPECT_FALSE(running(pid)) << "daemon " << pid << " outlived its query";
      // Ends a daemon that did survive, so that a failed test does not leave it sleeping for 1000
      // s.
      if (running(pid)) {
        ::kill(pid, SIGKILL);
      }
    }
    if (file != nullptr) {
      std::fclose(file);
    }
  }
  // Without this count the test would also pass if no daemon had ever been started.
  EXPECT_EQ(daemons, 4) << "the daemons never started";
  std::filesystem::remove_all(folder);
}

}  // namespace
