/*
 * Checks when a timer fires, ends and lets go of its loop, on a ManualEventLoop whose time moves
 * only by advance(), so firings can be counted exactly without sleeping. The fixture installs such
 * a loop into the shared RunLoop::main(), where Timer::scheduledTimer() registers, and keeps a
 * pointer to it. Tests schedule first, then advance, then compare counters and timerCount().
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/RunLoop.h"

namespace {

using platform::ManualEventLoop;
using platform::RunLoop;
using platform::Timer;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop_ =
        static_cast<ManualEventLoop*>(RunLoop::main().install(std::make_unique<ManualEventLoop>()));
  }
  void TearDown() override { RunLoop::main().install(std::make_unique<ManualEventLoop>()); }

  // Not owned: the unique_ptr went to the run loop, so this is of use only until another loop is
  // installed.
  ManualEventLoop* loop_ = nullptr;
};

TEST_F(TimerTest, RepeatsUntilInvalidatedAndOneShotIsInvalidOnceFired) {
  int repeating = 0;
  int once = 0;
  auto every = Timer::scheduledTimer(
      1.0, [&] { ++repeating; }, true);
  auto single = Timer::scheduledTimer(
      1.5, [&] { ++once; }, false);
  EXPECT_DOUBLE_EQ(every->interval(), 1.0);
  // The repeating timer fires at 1, 2 and 3 s, the last due exactly at the end of the advance, and
  // the single one at 1.5 s.
  loop_->advance(3.0);
  EXPECT_EQ(repeating, 3);
  EXPECT_EQ(once, 1);
  EXPECT_TRUE(every->isValid());
  EXPECT_FALSE(single->isValid());

  every->invalidate();
  EXPECT_FALSE(every->isValid());
  loop_->advance(3.0);
  EXPECT_EQ(repeating, 3);
  EXPECT_EQ(loop_->timerCount(), 0u);
}

TEST_F(TimerTest, DroppingTheLastReferenceStopsIt) {
  int firings = 0;
  // The returned pointer is the only owner; the loop does not keep the timer alive, so callers
  // must hold on to it.
  Timer::scheduledTimer(
      1.0, [&] { ++firings; }, true)
      .reset();
  loop_->advance(5.0);
  EXPECT_EQ(firings, 0);
  EXPECT_EQ(loop_->timerCount(), 0u);
}

TEST_F(TimerTest, ABlockMayInvalidateOrReleaseItsOwnTimer) {
  int firings = 0;
  // Declared ahead of the assignment because the block captures the variable itself and reads it
  // only when it fires.
  std::shared_ptr<Timer> invalidating;
  invalidating = Timer::scheduledTimer(
      1.0,
      [&] {
        if (++firings == 2) {
          invalidating->invalidate();
        }
      },
      true);
  std::shared_ptr<Timer> releasing;
  int releasingFirings = 0;
  releasing = Timer::scheduledTimer(
      1.0,
      [&] {
        ++releasingFirings;
        releasing.reset();  // the last reference dies inside its own block
      },
      true);
  loop_->advance(5.0);
  EXPECT_EQ(firings, 2);
  EXPECT_EQ(releasingFirings, 1);
  EXPECT_FALSE(invalidating->isValid());
}

TEST_F(TimerTest, ABlockMayInvalidateATimerDueAtTheSameTime) {
  bool victimFired = false;
  std::shared_ptr<Timer> victim;
  auto killer = Timer::scheduledTimer(
      1.0, [&] { victim->invalidate(); }, false);
  // Both are due at 1.0 s in the same advance, so the loop must notice the invalidation between
  // two firings of one round.
  victim = Timer::scheduledTimer(
      1.0, [&] { victimFired = true; }, false);
  loop_->advance(2.0);
  EXPECT_FALSE(victimFired);
}

// A loop that keeps the ids it is asked to stop, as a loop with ids of its own would reuse them.
class StopRecordingLoop : public ManualEventLoop {
 public:
  void stopTimer(platform::TimerId id) override {
    stopped.push_back(id);
    ManualEventLoop::stopTimer(id);
  }
  std::vector<platform::TimerId> stopped;
};

TEST_F(TimerTest, ATimerOfAReplacedLoopNeverReachesTheNewOne) {
  auto old = Timer::scheduledTimer(
      1.0, [] {}, true);
  auto* fresh = static_cast<StopRecordingLoop*>(
      RunLoop::main().install(std::make_unique<StopRecordingLoop>()));
  old->invalidate();
  // The old timer turns invalid without passing its id on, which could by then belong to another
  // timer here.
  EXPECT_TRUE(fresh->stopped.empty());
  EXPECT_FALSE(old->isValid());
}

}  // namespace
