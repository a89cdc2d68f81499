// Launch and termination of the application delegate: the 5.0 s refresh timer and the
// subscription to the update notification.

#include <memory>

#include "NotificationRecorder.h"
#include "ProgramTest.h"
#include "platform/ui/Event.h"
#include "shell/AppDelegate.h"

namespace {

class LifecycleTest : public ProgramTest {
 protected:
  LifecycleTest() { playerShows("A", "B", PlayerState::playing); }
  NotificationRecorder posts{InternalNotification::key()};
  AppDelegate delegate;
};

TEST_F(LifecycleTest, NoPostAtLaunchThenOneEveryFiveSeconds) {
  delegate.applicationDidFinishLaunching({});
  EXPECT_TRUE(posts.senders().empty());

  loop->advance(4.9);
  EXPECT_TRUE(posts.senders().empty());
  loop->advance(0.1);
  ASSERT_EQ(posts.senders().size(), 1u);
  EXPECT_EQ(posts.senders()[0], &delegate);
  loop->advance(5.0);
  EXPECT_EQ(posts.senders().size(), 2u);
  loop->advance(10.0);
  EXPECT_EQ(posts.senders().size(), 4u);
}

TEST_F(LifecycleTest, EveryPostRedrawsOnceWhateverItsSender) {
  delegate.applicationDidFinishLaunching({});
  player->clearLog();
  int someSender = 0;
  post(nullptr);
  post(&someSender);
  post(Audrix::classObject());
  // Each redraw asks state, artist and title; the panel isn't shown, so nobody else asks.
  EXPECT_EQ(countOf(stateCommand), 3);
  EXPECT_EQ(countOf(artistCommand), 3);
  EXPECT_EQ(countOf(titleCommand), 3);
}

TEST_F(LifecycleTest, AfterTerminationNeitherPostsNorTheTimerReachTheDelegate) {
  delegate.applicationDidFinishLaunching({});
  delegate.applicationWillTerminate({});
  EXPECT_FALSE(delegate.timerForTesting()->isValid());
  player->clearLog();

  post();
  loop->advance(20.0);
  EXPECT_TRUE(player->playerCommands().empty());
  EXPECT_EQ(posts.senders().size(), 1u) << "only the test's own post";
}

TEST_F(LifecycleTest, TerminationBeforeLaunchCompletes) {
  delegate.applicationWillTerminate({});
  EXPECT_EQ(delegate.timerForTesting(), nullptr);
}

// No monitor exists before launch: opening and closing skip it.
TEST_F(LifecycleTest, BeforeLaunchThePopoverOpensAndClosesWithoutAMonitor) {
  ASSERT_EQ(delegate.eventMonitorForTesting(), nullptr);
  delegate.togglePopover(nullptr);
  EXPECT_TRUE(delegate.popoverForTesting()->isShown());
  delegate.togglePopover(nullptr);
  EXPECT_FALSE(delegate.popoverForTesting()->isShown());
  EXPECT_EQ(platform::ui::Event::globalMonitorCount(), 0u);
}

TEST_F(LifecycleTest, TheApplicationRunsLaunchAndTermination) {
  platform::ui::Application& application = platform::ui::Application::shared();
  application.setDelegate(&delegate);
  // Quit as soon as the loop runs: run() returns after the termination sequence.
  platform::RunLoop::main().post([&] { application.terminate(nullptr); });
  EXPECT_EQ(application.run(), 0);
  EXPECT_EQ(delegate.statusItemForTesting()->title(), "A - B ");
  EXPECT_FALSE(delegate.timerForTesting()->isValid());
}

}  // namespace
