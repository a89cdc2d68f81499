/*
 * Runs the main run loop on a real system event loop, with wall-clock timers and worker threads,
 * and checks timer order, wake-ups and stopping. The tests share the process-wide RunLoop::main(),
 * so the fixture installs a new loop around each of them. A test queues its timers and blocks
 * first, then hands its own thread to run() and gets it back only through stop(); a Watchdog
 * stands by in case that never happens.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Watchdog.h"
#include "platform/RunLoop.h"

namespace {

using namespace std::chrono_literals;
using platform::RunLoop;
using platform::Timer;

class SystemEventLoopTest : public ::testing::Test {
 protected:
  // A stopped loop stays stopped until another is installed, so without this a test would inherit
  // the stop() of the one before it.
  void SetUp() override { RunLoop::main().install(platform::makeSystemEventLoop()); }
  void TearDown() override { RunLoop::main().install(platform::makeSystemEventLoop()); }
};

TEST_F(SystemEventLoopTest, TimersFireInDueOrderOnTheMainThreadAndStopEndsRun) {
  Watchdog watchdog(10s, "the system loop to fire its timers and stop");
  std::vector<std::string> order;
  std::vector<std::thread::id> threads;
  int ticks = 0;
  // Before the timers are made: their intervals count from then.
  const double started = RunLoop::main().now();
  auto late = Timer::scheduledTimer(
      0.06, [&] { order.push_back("late"); }, false);
  auto early = Timer::scheduledTimer(
      0.02, [&] { order.push_back("early"); }, false);
  std::shared_ptr<Timer> repeating;
  repeating = Timer::scheduledTimer(
      0.01,
      [&] {
        threads.push_back(std::this_thread::get_id());
        // The tenth tick is due at 10 x 0.01 = 0.1 s, after "late" at 0.06 s, so both one-shot
        // timers have fired when the loop stops.
        if (++ticks == 10) {
          RunLoop::main().stop();
        }
      },
      true);
  RunLoop::main().run();
  EXPECT_EQ(ticks, 10);
  EXPECT_EQ(order, (std::vector<std::string>{"early", "late"}));
  EXPECT_GE(RunLoop::main().now() - started, 0.1);  // ten intervals, never early
  for (const auto id : threads) {
    EXPECT_EQ(id, std::this_thread::get_id());
  }
  EXPECT_TRUE(RunLoop::main().isStopped());
  EXPECT_FALSE(RunLoop::main().implementation().isRunning());
}

TEST_F(SystemEventLoopTest, AHeldUpLoopSkipsMissedFiringsInsteadOfBursting) {
  Watchdog watchdog(10s, "a repeating timer after a stall");
  int firings = 0;
  auto repeating = Timer::scheduledTimer(
      0.01, [&] { ++firings; }, true);
  // The stall covers twenty intervals; firing them all afterwards would be a burst.
  RunLoop::main().post([] { std::this_thread::sleep_for(200ms); });
  auto end = Timer::scheduledTimer(
      0.25, [] { RunLoop::main().stop(); }, false);
  RunLoop::main().run();
  EXPECT_GE(firings, 1);
  // Twenty-five intervals fit into 0.25 s. Without the twenty lost to the stall about five remain,
  // so 15 tells skipping from bursting with room on both sides.
  EXPECT_LT(firings, 15);
}

TEST_F(SystemEventLoopTest, AWorkersPostWakesTheSleepingLoop) {
  Watchdog watchdog(10s, "a block posted from a worker");
  std::thread::id ranOn;
  // Nothing else would wake the loop for an hour.
  auto distant = Timer::scheduledTimer(
      3600.0, [] {}, false);
  std::thread worker;
  RunLoop::main().post([&] {
    worker = std::thread([&] {
      std::this_thread::sleep_for(20ms);  // let the loop fall asleep first
      platform::dispatchAsyncMain([&] {
        ranOn = std::this_thread::get_id();
        RunLoop::main().stop();
      });
    });
  });
  RunLoop::main().run();
  // Needed before the locals the worker captured go away; destroying a joinable std::thread would
  // also terminate the program.
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(SystemEventLoopTest, StopFromAWorkerEndsTheLoop) {
  Watchdog watchdog(10s, "stop() called from a worker");
  std::thread worker;
  // The block runs on this thread, so worker is assigned before run() can return, even if the new
  // thread calls stop() first.
  RunLoop::main().post([&] { worker = std::thread([] { RunLoop::main().stop(); }); });
  RunLoop::main().run();
  worker.join();
  EXPECT_TRUE(RunLoop::main().isStopped());
}

TEST_F(SystemEventLoopTest, RunAfterStopReturnsAtOnceUntilALoopIsInstalledAgain) {
  Watchdog watchdog(10s, "run() after stop()");
  // Here stop() comes before run(): the request is remembered, not lost.
  RunLoop::main().stop();
  RunLoop::main().run();  // must not block
  EXPECT_TRUE(RunLoop::main().isStopped());
  RunLoop::main().install(platform::makeSystemEventLoop());
  EXPECT_FALSE(RunLoop::main().isStopped());
  EXPECT_TRUE(RunLoop::main().isMainThread());
}

}  // namespace
