/*
 * Checks the one-line text form of script errors, and how AppleScript runs a source through the
 * installed script service. The service is state shared by the whole process: a test installs one,
 * fromSource binds a script to it, and executeAndReturnError gives back a descriptor or fills the
 * caller's error slot. The fixture takes the service out again after each test, so that none
 * carries over to the next.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/ScriptService.h"

namespace {

using platform::AppleScript;
using platform::ErrorInfo;
using platform::ScriptOutcome;

struct DescriptionCase {
  const char* name;
  ErrorInfo info;
  const char* expected;
};

class ErrorInfoDescription : public ::testing::TestWithParam<DescriptionCase> {};

// The two searches state the rule apart from the expected texts: a line break in a value may
// appear only in escaped form.
TEST_P(ErrorInfoDescription, IsOneLineWithEveryStringQuoted) {
  const std::string text = GetParam().info.description();
  EXPECT_EQ(text, GetParam().expected);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorInfoDescription,
    ::testing::Values(
        DescriptionCase{
            "SyntaxError",
            ErrorInfo::withMessage("Expected expression but found end of script.", -2741),
            R"({message = "Expected expression but found end of script."; number = -2741})"},
        DescriptionCase{"Empty", ErrorInfo(), "{}"},
        DescriptionCase{"QuotesAndBackslashes", ErrorInfo::withMessage(R"(Can't get "a\b".)", 1),
                        R"({message = "Can't get \"a\\b\"."; number = 1})"},
        DescriptionCase{"LineBreaksAndControls",
                        ErrorInfo::withMessage("one\ntwo\r\tthree\x01\x7f", 0),
                        R"({message = "one\ntwo\r\tthree\u0001\u007F"; number = 0})"},
        DescriptionCase{"UnicodeLineSeparatorsButNotOtherText",
                        ErrorInfo::withMessage("a\u2028b\u2029c\u0085d \u00e9\u2019", 0),
                        "{message = \"a\\u2028b\\u2029c\\u0085d \u00e9\u2019\"; number = 0}"},
        // A player's bytes that are no UTF-8 would make the line unreadable.
        DescriptionCase{"BrokenUtf8IsReplaced",
                        ErrorInfo::withMessage(std::string("a\xFF\xC3") + "b", 0),
                        R"({message = "a\uFFFD\uFFFDb"; number = 0})"},
        DescriptionCase{"KeyThatIsNoWordIsQuoted",
                        ErrorInfo().set("brief message", "x\ny").set("range", 7),
                        R"({"brief message" = "x\ny"; range = 7})"}),
    [](const auto& row) { return std::string(row.param.name); });

// Setting an existing key keeps its place and a new key goes to the end, so two entries plus
// "extra" make three, with "message" still first.
TEST(ErrorInfo, SetReplacesInPlaceAndFindsByKey) {
  ErrorInfo info = ErrorInfo::withMessage("first", 1);
  info.set("message", "second").set("extra", "e");
  ASSERT_EQ(info.entries().size(), 3u);
  EXPECT_EQ(info.entries()[0].first, "message");
  EXPECT_EQ(std::get<std::string>(*info.find("message")), "second");
  EXPECT_EQ(std::get<std::int64_t>(*info.find("number")), 1);
  EXPECT_EQ(info.find("missing"), nullptr);
  EXPECT_EQ(info.description(), R"({message = "second"; number = 1; extra = "e"})");
}

// A script service that answers from a fixed outcome and keeps what it was asked.
class FixedService : public platform::ScriptService {
 public:
  explicit FixedService(ScriptOutcome outcome) : outcome_(std::move(outcome)) {}
  // Notes the source first, so a test can compare exactly what was passed on, line breaks
  // included.
  ScriptOutcome execute(const std::string& source) override {
    sources.push_back(source);
    return outcome_;
  }
  std::vector<std::string> sources;

 private:
  ScriptOutcome outcome_;
};

class ThrowingService : public platform::ScriptService {
 public:
  ScriptOutcome execute(const std::string&) override { throw std::runtime_error("broken"); }
};

class AppleScriptTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT too, so a test that stops early still leaves no service behind.
  void TearDown() override { platform::setScriptService(nullptr); }

  static std::optional<platform::Descriptor> run(const std::string& source,
                                                 std::optional<ErrorInfo>& error) {
    const auto script = AppleScript::fromSource(source);
    if (!script) {
      // ADD_FAILURE records the failure without returning. An ASSERT would not compile here, as it
      // returns nothing from a function that has a result.
      ADD_FAILURE() << "no script object";
      return std::nullopt;
    }
    return script->executeAndReturnError(&error);
  }
};

TEST_F(AppleScriptTest, NoScriptObjectWithoutAService) {
  // Makes the precondition explicit instead of relying on what ran before.
  platform::setScriptService(nullptr);
  EXPECT_FALSE(AppleScript::fromSource("get player state").has_value());
}

TEST_F(AppleScriptTest, PassesTheSourceAndGivesTheDescriptorWithoutTouchingTheErrorSlot) {
  auto service = std::make_shared<FixedService>(ScriptOutcome::text(""));
  platform::setScriptService(service);
  EXPECT_EQ(platform::scriptService(), service);
  std::optional<ErrorInfo> error;
  const auto descriptor = run("say \"hi\"\n", error);
  ASSERT_TRUE(descriptor.has_value());
  EXPECT_EQ(descriptor->stringValue, std::optional<std::string>(""));
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(service->sources, std::vector<std::string>{"say \"hi\"\n"});
}

// An outcome may hold neither descriptor nor error. The slot then stays empty, so callers have to
// detect failure by the missing descriptor, not by the slot.
TEST_F(AppleScriptTest, FailureFillsTheErrorSlotOnlyWhenThereIsInformation) {
  platform::setScriptService(
      std::make_shared<FixedService>(ScriptOutcome::failure(ErrorInfo::withMessage("bad", 5))));
  std::optional<ErrorInfo> error;
  EXPECT_FALSE(run("x", error).has_value());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->description(), R"({message = "bad"; number = 5})");

  platform::setScriptService(std::make_shared<FixedService>(ScriptOutcome{}));
  std::optional<ErrorInfo> untouched;
  EXPECT_FALSE(run("x", untouched).has_value());
  EXPECT_FALSE(untouched.has_value());
}

// The exception does not leave executeAndReturnError; its what() text becomes the error's message.
TEST_F(AppleScriptTest, AThrowingServiceBecomesAnError) {
  platform::setScriptService(std::make_shared<ThrowingService>());
  std::optional<ErrorInfo> error;
  EXPECT_FALSE(run("x", error).has_value());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(std::get<std::string>(*error->find("message")), "broken");
}

// The second service is installed between making the script and running it, so the answer "first"
// shows that the script holds on to its own service. The run also passes a null error slot, which
// is accepted here.
TEST_F(AppleScriptTest, AScriptKeepsTheServiceItWasMadeWith) {
  auto first = std::make_shared<FixedService>(ScriptOutcome::text("first"));
  platform::setScriptService(first);
  const auto script = AppleScript::fromSource("x");
  platform::setScriptService(std::make_shared<FixedService>(ScriptOutcome::text("second")));
  ASSERT_TRUE(script.has_value());
  EXPECT_EQ(script->executeAndReturnError(nullptr)->stringValue,
            std::optional<std::string>("first"));
}

}  // namespace
