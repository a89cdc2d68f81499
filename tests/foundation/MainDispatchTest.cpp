/*
 * Tests handing blocks from worker threads to the main thread, with the test's own thread in the
 * main role. A worker in `dispatchSyncMain` queues its block in the installed loop and waits until
 * the block has run or the loop gives it up. `QueueWatchingLoop` lets a test wait until the block
 * is queued before it runs, stops or replaces the loop. Where a worker could hang, a `Watchdog`
 * sets a limit.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Watchdog.h"
#include "platform/RunLoop.h"

namespace {

using namespace std::chrono_literals;
using platform::dispatchSyncMain;
using platform::ManualEventLoop;
using platform::RunLoop;

// A manual loop that tells the test when a block has been queued, so that the test can act
// while a worker is known to be waiting for it.
class QueueWatchingLoop : public ManualEventLoop {
 public:
  void post(std::function<void()> block) override {
    // Queued first and counted second: a test woken by the count must find the block already in
    // the queue.
    ManualEventLoop::post(std::move(block));
    std::lock_guard lock(mutex_);
    ++posted_;
    changed_.notify_all();
  }
  // The count runs from the loop's creation and is never reset, so a call made after the post
  // returns at once.
  void waitForPosts(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return posted_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int posted_ = 0;
};

class MainDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ = static_cast<QueueWatchingLoop*>(
        RunLoop::main().install(std::make_unique<QueueWatchingLoop>()));
  }
  void TearDown() override { RunLoop::main().install(std::make_unique<ManualEventLoop>()); }

  QueueWatchingLoop* loop_ = nullptr;
};

TEST_F(MainDispatchTest, OnTheMainThreadTheBlockRunsInline) {
  bool ran = false;
  dispatchSyncMain([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST_F(MainDispatchTest, FromAWorkerTheBlockRunsOnTheMainThreadWhileTheWorkerWaits) {
  Watchdog watchdog(10s, "a worker's dispatchSyncMain");
  std::atomic<bool> workerReturned{false};
  std::thread::id ranOn;
  // This starts with the value that fails, so a block that never ran cannot pass for a good
  // result.
  bool workerHadReturnedWhenBlockRan = true;
  int valueSeenByWorker = 0;
  int value = 0;
  std::thread worker([&] {
    dispatchSyncMain([&] {
      ranOn = std::this_thread::get_id();
      workerHadReturnedWhenBlockRan = workerReturned;
      value = 42;
    });
    valueSeenByWorker = value;  // written on the main thread: the hand-off orders it
    workerReturned = true;
  });
  // Without this wait `runPending` could find an empty queue and return, and `join` would then
  // wait for a block nobody runs.
  loop_->waitForPosts(1);
  loop_->runPending();
  worker.join();
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_FALSE(workerHadReturnedWhenBlockRan);
  EXPECT_EQ(valueSeenByWorker, 42);
}

TEST_F(MainDispatchTest, AfterStopAWorkerReturnsWithoutRunningTheBlock) {
  Watchdog watchdog(10s, "dispatchSyncMain after stop");
  // Stopped before the worker starts, so the hand-off must see the stopped loop and not wait for
  // it.
  RunLoop::main().stop();
  bool ran = false;
  std::thread worker([&] { dispatchSyncMain([&] { ran = true; }); });
  worker.join();
  loop_->runPending();
  EXPECT_FALSE(ran);
}

TEST_F(MainDispatchTest, StopWhileAWorkerWaitsWakesItAndTheBlockNeverRuns) {
  Watchdog watchdog(10s, "stop() to release a waiting worker");
  std::atomic<bool> ran{false};
  std::thread worker([&] { dispatchSyncMain([&] { ran = true; }); });
  loop_->waitForPosts(1);
  RunLoop::main().stop();
  worker.join();
  loop_->runPending();  // the queued block is given up, not run late
  EXPECT_FALSE(ran);
}

TEST_F(MainDispatchTest, ReplacingTheLoopReleasesAWorkerWhoseBlockWasQueuedInIt) {
  Watchdog watchdog(10s, "a dropped queue to release a waiting worker");
  std::atomic<bool> ran{false};
  std::thread worker([&] { dispatchSyncMain([&] { ran = true; }); });
  loop_->waitForPosts(1);
  // Replacing the loop drops its queue. `loop_` still names the old loop, so it is not used again
  // in this test.
  RunLoop::main().install(std::make_unique<ManualEventLoop>());
  worker.join();
  EXPECT_FALSE(ran);
}

TEST_F(MainDispatchTest, ABlockThatStopsTheLoopStillFinishesBeforeTheWorkerReturns) {
  Watchdog watchdog(10s, "a block that stops the loop");
  std::mutex mutex;
  std::condition_variable changed;
  bool workerReturned = false;
  bool returnedWhileBlockRan = true;
  std::thread worker([&] {
    dispatchSyncMain([&] {
      // The worker's stack is in use until the block ends, stop() or not: give a worker that
      // was let go too early the time to show it.
      RunLoop::main().stop();
      // The wait gives up the mutex, so a worker released early could set the flag and end it with
      // true. Otherwise it ends after 200 ms with false.
      std::unique_lock lock(mutex);
      returnedWhileBlockRan = changed.wait_for(lock, 200ms, [&] { return workerReturned; });
    });
    std::lock_guard lock(mutex);
    workerReturned = true;
    changed.notify_all();
  });
  loop_->waitForPosts(1);
  loop_->runPending();
  worker.join();
  EXPECT_FALSE(returnedWhileBlockRan);
}

TEST_F(MainDispatchTest, ManyWorkersAgainstARunningSystemLoop) {
  Watchdog watchdog(20s, "workers handing blocks to a system loop");
  RunLoop::main().install(platform::makeSystemEventLoop());
  constexpr int kWorkers = 4;
  constexpr int kBlocks = 50;
  int total = 0;  // main thread only
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  // Started from a block, so the workers begin while the loop runs. This block ends before the
  // loop serves another, so `workers` is complete before the stop.
  RunLoop::main().post([&] {
    for (int w = 0; w < kWorkers; ++w) {
      workers.emplace_back([&] {
        for (int b = 0; b < kBlocks; ++b) {
          dispatchSyncMain([&] { ++total; });
        }
        // The increment is atomic, so exactly one worker sees 4. By then all 200 blocks have run,
        // since each worker waited for its own.
        if (++finished == kWorkers) {
          platform::dispatchAsyncMain([] { RunLoop::main().stop(); });
        }
      });
    }
  });
  RunLoop::main().run();
  for (auto& worker : workers) {
    worker.join();
  }
  EXPECT_EQ(total, kWorkers * kBlocks);
}

TEST_F(MainDispatchTest, AsyncHandOffReturnsAtOnceAndRunsInOrderOnTheMainThread) {
  Watchdog watchdog(10s, "dispatchAsyncMain from a worker");
  std::vector<int> order;
  std::thread worker([&] {
    platform::dispatchAsyncMain([&] { order.push_back(1); });
    platform::dispatchAsyncMain([&] { order.push_back(2); });
  });
  worker.join();  // returned without the main thread doing anything
  EXPECT_TRUE(order.empty());
  loop_->runPending();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

}  // namespace
