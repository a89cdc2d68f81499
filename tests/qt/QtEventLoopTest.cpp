// The main run loop on Qt's event loop: timers, posts from other threads, quitting, and the
// main-queue hand-off of the foundation running through it.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "platform/RunLoop.h"
#include "session/QtEventLoop.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtEventLoop;

class QtEventLoopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "qt_event_loop_test";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
      new QCoreApplication(argc, argv);  // for the whole process, as in a program
    }
  }

  // Quits the loop once `limit` has passed, so a test that never quits fails instead of hanging.
  void runWithLimit(QtEventLoop& loop, double limit) {
    bool timedOut = false;
    loop.startTimer(limit, false, [&] {
      timedOut = true;
      loop.quit();
    });
    loop.run();
    EXPECT_FALSE(timedOut) << "the loop was still running after " << limit << " s";
  }

  Watchdog watchdog_{30s, "the Qt event loop"};
};

TEST_F(QtEventLoopTest, TimersFireInOrderOfDueTimeAndRepeatUntilStopped) {
  QtEventLoop loop;
  std::vector<std::string> fired;
  int ticks = 0;
  platform::TimerId repeating = 0;
  loop.startTimer(0.08, false, [&] { fired.push_back("late"); });
  loop.startTimer(0.01, false, [&] { fired.push_back("early"); });
  repeating = loop.startTimer(0.02, true, [&] {
    // Stopping a timer from inside its own firing is safe and final.
    if (++ticks == 3) {
      loop.stopTimer(repeating);
    }
  });
  loop.startTimer(0.2, false, [&] { loop.quit(); });
  runWithLimit(loop, 5.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
  EXPECT_EQ(ticks, 3);
}

TEST_F(QtEventLoopTest, ATimerWithLeewayJoinsAnotherTimersWakeUpAndKeepsItsSchedule) {
  QtEventLoop loop;
  // A wake-up is what lies between two times the loop blocks.
  int wakeUp = 0;
  const auto connection =
      QObject::connect(QAbstractEventDispatcher::instance(),
                       &QAbstractEventDispatcher::aboutToBlock, [&] { ++wakeUp; });
  std::vector<int> often;    // every 50 ms, as the open panel's tick
  std::vector<int> joining;  // every 170 ms, 50 ms of leeway: joins one of those
  std::vector<int> alone;    // every 170 ms, no leeway: wakes the loop itself
  loop.startTimer(0.05, true, [&] { often.push_back(wakeUp); });
  const auto joiner = loop.startTimer(0.17, true, [&] { joining.push_back(wakeUp); });
  loop.setTimerLeeway(joiner, 0.05);
  loop.startTimer(0.17, true, [&] { alone.push_back(wakeUp); });
  loop.startTimer(1.2, false, [&] { loop.quit(); });
  runWithLimit(loop, 5.0);
  QObject::disconnect(connection);

  const auto sharesAWakeUp = [&](int turn) {
    return std::find(often.begin(), often.end(), turn) != often.end();
  };
  ASSERT_GE(joining.size(), 5U);
  for (const int turn : joining) {
    EXPECT_TRUE(sharesAWakeUp(turn)) << "the timer with leeway woke the loop on its own";
  }
  EXPECT_FALSE(std::all_of(alone.begin(), alone.end(), sharesAWakeUp))
      << "the count of wake-ups can't tell them apart";
  // Taken early, each firing still counts as the one it was due for: as many as without.
  EXPECT_LE(joining.size(), alone.size() + 1);
  EXPECT_GE(joining.size() + 1, alone.size());
}

TEST_F(QtEventLoopTest, StoppedTimerNeverFiresAndUnknownIdsAreIgnored) {
  QtEventLoop loop;
  bool fired = false;
  const auto id = loop.startTimer(0.01, false, [&] { fired = true; });
  loop.stopTimer(id);
  loop.stopTimer(id);
  loop.stopTimer(12345);
  loop.startTimer(0.1, false, [&] { loop.quit(); });
  runWithLimit(loop, 5.0);
  EXPECT_FALSE(fired);
}

TEST_F(QtEventLoopTest, PostsFromWorkersRunOnTheMainThreadInOrder) {
  QtEventLoop loop;
  const auto mainThread = std::this_thread::get_id();
  std::vector<int> order;
  std::atomic<bool> offMain{false};
  std::thread worker([&] {
    for (int i = 0; i < 100; ++i) {
      loop.post([&, i] {
        offMain = offMain || std::this_thread::get_id() != mainThread;
        order.push_back(i);
        if (i == 99) {
          loop.quit();
        }
      });
    }
  });
  runWithLimit(loop, 10.0);
  worker.join();
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  }
  EXPECT_FALSE(offMain);
}

TEST_F(QtEventLoopTest, QuitEndsTheInnermostRunAndAQuitBeforeRunEndsTheNextRunAtOnce) {
  QtEventLoop loop;
  EXPECT_FALSE(loop.isRunning());
  loop.quit();
  loop.run();  // returns at once: would hang otherwise (the watchdog tells)
  std::vector<std::string> steps;
  loop.post([&] {
    EXPECT_TRUE(loop.isRunning());
    loop.post([&] {
      steps.push_back("inner");
      loop.quit();
    });
    loop.run();
    steps.push_back("inner ended");
    loop.quit();
  });
  runWithLimit(loop, 5.0);
  EXPECT_EQ(steps, (std::vector<std::string>{"inner", "inner ended"}));
  EXPECT_FALSE(loop.isRunning());
}

TEST_F(QtEventLoopTest, MainQueueHandOffRunsThroughTheInstalledQtLoop) {
  auto& main = platform::RunLoop::main();
  main.install(std::make_unique<QtEventLoop>());
  const auto mainThread = std::this_thread::get_id();
  std::atomic<bool> ranOnMain{false};
  std::atomic<bool> handedOff{false};
  std::thread worker([&] {
    platform::dispatchSyncMain([&] { ranOnMain = std::this_thread::get_id() == mainThread; });
    handedOff = true;
    platform::dispatchAsyncMain([] { platform::RunLoop::main().stop(); });
  });
  main.run();
  worker.join();
  EXPECT_TRUE(ranOnMain);
  EXPECT_TRUE(handedOff);
}

TEST_F(QtEventLoopTest, BlocksStillQueuedDieWithTheLoop) {
  auto loop = std::make_unique<QtEventLoop>();
  bool ran = false;
  loop->post([&] { ran = true; });
  loop.reset();
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

}  // namespace
