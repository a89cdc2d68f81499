/*
 * Checks the order in which playNext and playPrevious act: the command goes out first, then the
 * completion runs if there is one, then the internal notification is posted. The player's
 * observer, the completion and the notification recorder append to one shared timeline, so a
 * single comparison proves both the order and that each step happened once. A failed command, a
 * player that is not running and a throwing completion must still end in a notification.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "BridgeTest.h"
#include "NotificationRecorder.h"

namespace {

using SkippingTest = BridgeTest;

using Skip = void (*)(std::function<void()>);

TEST_F(SkippingTest, CommandThenCompletionOnceThenNotificationAlways) {
  struct Case {
    const char* name;
    // A function pointer does not carry default arguments, so each row passes a completion,
    // possibly an empty one; DefaultArgumentIsNoCompletion covers the default.
    Skip skip;
    const char* command;
    bool withCompletion;
    bool running;
  };
  const Case cases[] = {
      {"next", &Audrix::playNext, "play (next track)", false, true},
      {"next with completion", &Audrix::playNext, "play (next track)", true, true},
      {"next, not running", &Audrix::playNext, "play (next track)", true, false},
      {"previous", &Audrix::playPrevious, "play (previous track)", false, true},
      {"previous with completion", &Audrix::playPrevious, "play (previous track)", true, true},
      {"previous, not running", &Audrix::playPrevious, "play (previous track)", true, false},
  };
  // A failed command changes nothing of the order either.
  player().answerError("play (previous track)", "Audrix got an error: no previous track");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().setRunning(c.running);
    std::vector<std::string> timeline;
    player().setObserver([&](const std::string& command) { timeline.push_back(command); });
    NotificationRecorder posts(InternalNotification::key(),
                               [&] { timeline.push_back("notification"); });

    std::function<void()> completion;
    if (c.withCompletion) {
      completion = [&] { timeline.push_back("completion"); };
    }
    c.skip(completion);

    std::vector<std::string> expected{c.command};
    if (c.withCompletion) {
      expected.push_back("completion");
    }
    expected.push_back("notification");
    EXPECT_EQ(timeline, expected);
    EXPECT_EQ(posts.senders(), std::vector<platform::ObjectId>{Audrix::classObject()});
    // When the player is not running, the observer still sees the command, but it does not count
    // as a player command.
    EXPECT_EQ(player().playerCommands().size(), c.running ? 1u : 0u);
    // The observer refers to this iteration's timeline, so it is removed before timeline is
    // destroyed.
    player().setObserver({});
  }
}

TEST_F(SkippingTest, DefaultArgumentIsNoCompletion) {
  NotificationRecorder posts(InternalNotification::key());
  Audrix::playNext();
  Audrix::playPrevious();
  EXPECT_EQ(commands(), (std::vector<std::string>{"play (next track)", "play (previous track)"}));
  EXPECT_EQ(posts.senders().size(), 2u);
}

TEST_F(SkippingTest, AThrowingCompletionStillLetsTheSkipBeAnnounced) {
  NotificationRecorder posts(InternalNotification::key());
  // The exception must reach the caller, and the notification must be posted all the same.
  EXPECT_THROW(Audrix::playNext([] { throw std::runtime_error("caller's failure"); }),
               std::runtime_error);
  EXPECT_EQ(posts.senders().size(), 1u);
}

}  // namespace
