#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "Watchdog.h"
#include "platform/OsascriptRunner.h"

namespace {

using namespace std::chrono_literals;
using platform::OsascriptRunner;
using platform::ScriptOutcome;

struct AnswerCase {
  const char* name;
  std::string script;
  std::optional<std::string> text;
};

class OsascriptAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(OsascriptAnswer, IsTheOutputLessOneLineFeed) {
  Watchdog watchdog(20s, "the osascript stand-in");
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto outcome = runner.execute(GetParam().script);
  ASSERT_TRUE(outcome.descriptor.has_value())
      << outcome.error.value_or(platform::ErrorInfo()).description();
  EXPECT_EQ(outcome.descriptor->stringValue, GetParam().text);
  EXPECT_FALSE(outcome.error.has_value());
}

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
  OsascriptRunner runner(GetParam().program, 500ms);
  const auto outcome = runner.execute(GetParam().script);
  EXPECT_FALSE(outcome.descriptor.has_value());
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(std::get<std::string>(*outcome.error->find("message")), GetParam().message);
  EXPECT_EQ(std::get<std::int64_t>(*outcome.error->find("number")), GetParam().number);
}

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
  Watchdog watchdog(20s, "the stand-in writing a megabyte on each stream");
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto outcome = runner.execute("big");
  ASSERT_TRUE(outcome.descriptor && outcome.descriptor->stringValue);
  EXPECT_EQ(outcome.descriptor->stringValue->size(), 256u * 4096u);
}

TEST(OsascriptRunner, TheChildInheritsNoOtherDescriptor) {
  Watchdog watchdog(20s, "the stand-in listing its descriptors");
  const int leaky = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(leaky, 0);
  OsascriptRunner runner(OSASCRIPT_STANDIN);
  const auto outcome = runner.execute("descriptors");
  ::close(leaky);
  ASSERT_TRUE(outcome.descriptor.has_value());
  EXPECT_EQ(outcome.descriptor->stringValue, std::nullopt) << "inherited descriptors";
}

}  // namespace
