/*
 * Checks both directions of the sound volume. Reading sends one query and turns the text answer
 * into a rounded integer from 0 to 100, or nullopt when the answer is not entirely a number.
 * Writing limits the value to the same range, sends one command and then posts one notification,
 * whether or not the command succeeds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "BridgeTest.h"
#include "NotificationRecorder.h"

namespace {

using SoundVolumeTest = BridgeTest;

TEST_F(SoundVolumeTest, ReadsANumberAnswerRoundedAndKeptToTheRange) {
  struct Case {
    const char* name;
    platform::ScriptOutcome answer;
    // 55.5 gives 56 and 130 gives 100, while "55 " gives nullopt, because a number followed by
    // anything else is rejected rather than cut short. 1e300 does not fit in an int, so it has to
    // be limited before it is converted.
    std::optional<int> expected;
  };
  const Case cases[] = {
      {"whole", platform::ScriptOutcome::text("55"), 55},
      {"silent", platform::ScriptOutcome::text("0"), 0},
      {"full", platform::ScriptOutcome::text("100"), 100},
      {"fraction rounds down", platform::ScriptOutcome::text("55.4"), 55},
      {"half rounds up", platform::ScriptOutcome::text("55.5"), 56},
      {"above full", platform::ScriptOutcome::text("130"), 100},
      {"far above full", platform::ScriptOutcome::text("1e300"), 100},
      {"below silent", platform::ScriptOutcome::text("-3"), 0},
      {"blank after it", platform::ScriptOutcome::text("55 "), std::nullopt},
      {"percent sign", platform::ScriptOutcome::text("55%"), std::nullopt},
      {"comma separator", platform::ScriptOutcome::text("55,5"), std::nullopt},
      {"not a number", platform::ScriptOutcome::text("loud"), std::nullopt},
      {"empty text", platform::ScriptOutcome::text(""), std::nullopt},
      {"absent", platform::ScriptOutcome::noText(), std::nullopt},
      {"failed script",
       platform::ScriptOutcome::failure(platform::ErrorInfo::withMessage("boom", -1708)),
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().answer("get sound volume", c.answer);
    EXPECT_EQ(Audrix::soundVolume(), c.expected);
    EXPECT_EQ(commands(), std::vector<std::string>{"get sound volume"});
  }
}

TEST_F(SoundVolumeTest, WritingClampsSendsAndThenAlwaysPostsOnce) {
  struct Case {
    const char* name;
    int volume;
    bool running;
    const char* command;
  };
  const Case cases[] = {
      {"within", 55, true, "set sound volume to 55"},
      {"silent", 0, true, "set sound volume to 0"},
      {"full", 100, true, "set sound volume to 100"},
      {"a step past full", 105, true, "set sound volume to 100"},
      {"a step past silent", -5, true, "set sound volume to 0"},
      {"largest", INT_MAX, true, "set sound volume to 100"},
      {"smallest", INT_MIN, true, "set sound volume to 0"},
      {"not running", 40, false, "set sound volume to 40"},
  };
  // This failure applies to the three rows whose volume ends up as 100: 100 itself, 105 and
  // INT_MAX. Each must still post its notification.
  player().answerError("set sound volume to 100", "Audrix got an error: boom");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().setRunning(c.running);
    std::vector<std::string> timeline;
    player().setObserver([&](const std::string& command) { timeline.push_back(command); });
    NotificationRecorder posts(InternalNotification::key(),
                               [&] { timeline.push_back("notification"); });

    Audrix::setSoundVolume(c.volume);

    EXPECT_EQ(timeline, (std::vector<std::string>{c.command, "notification"}));
    EXPECT_EQ(posts.senders(), std::vector<platform::ObjectId>{Audrix::classObject()});
    // With the player not running, the command is still observed but does not count as a player
    // command.
    EXPECT_EQ(player().playerCommands().size(), c.running ? 1u : 0u);
    // Drops the reference to this iteration's timeline before it goes out of scope.
    player().setObserver({});
  }
}

}  // namespace
