/*
 * Tests the loop that drives the other tests in virtual time. `advance` walks from one due timer
 * to the next, setting `now` to each due time and running posted blocks in between; `runPending`
 * runs posted blocks without moving time, and `run` serves them until `quit`. The fixture's
 * `start` notes each firing with its virtual time, so that order and time are checked together.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Watchdog.h"
#include "platform/RunLoop.h"

namespace {

using platform::ManualEventLoop;

struct Firing {
  std::string timer;
  double at;
  bool operator==(const Firing&) const = default;
};

// Lets a failed comparison print "every 1@2" instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Firing& f) {
  return out << f.timer << "@" << f.at;
}

class ManualEventLoopTest : public ::testing::Test {
 protected:
  ManualEventLoop loop_;
  std::vector<Firing> firings_;

  platform::TimerId start(const std::string& name, double interval, bool repeats) {
    return loop_.startTimer(interval, repeats, [this, name] {
      firings_.push_back({name, loop_.now()});
    });
  }
};

TEST_F(ManualEventLoopTest, FiresDueTimersInDueOrderEachAtItsOwnTimeTiesByCreation) {
  // Created in this order on purpose: at 1.0 "every 1" precedes "once at 1", and at 2.0 the
  // one-shot comes first because it is the oldest.
  start("once at 2", 2.0, false);
  start("every 1", 1.0, true);
  start("once at 1", 1.0, false);
  loop_.advance(3.5);
  EXPECT_EQ(firings_, (std::vector<Firing>{{"every 1", 1.0},
                                           {"once at 1", 1.0},
                                           {"once at 2", 2.0},
                                           {"every 1", 2.0},
                                           {"every 1", 3.0}}));
  EXPECT_DOUBLE_EQ(loop_.now(), 3.5);
  EXPECT_EQ(loop_.timerCount(), 1u);  // the one-shots are gone
}

TEST_F(ManualEventLoopTest, RepeatingIntervalsDoNotDrift) {
  // Adding 0.8 ten times gives 7.999...; the tenth firing must still fall at 8.0.
  start("tick", 0.8, true);
  loop_.advance(8.0);
  ASSERT_EQ(firings_.size(), 10u);
  EXPECT_DOUBLE_EQ(firings_.back().at, 8.0);

  // Small steps give the same firings as one big step.
  firings_.clear();
  // 32 steps of 0.25 s go from 8.0 to 16.0, which holds the firings from 8.8 to 16.0, ten again.
  // An error that grew with each step would lose or add one at the edge.
  for (int step = 0; step < 32; ++step) {
    loop_.advance(0.25);
  }
  EXPECT_EQ(firings_.size(), 10u);
}

TEST_F(ManualEventLoopTest, StoppingTimersFromInsideBlocksIsSafeAndTakesEffectAtOnce) {
  platform::TimerId self = 0;
  platform::TimerId victim = 0;
  int selfFirings = 0;
  // The id is captured by reference because it exists only once `startTimer` has returned. The
  // same goes for `victim` below, which is set before time moves.
  self = loop_.startTimer(1.0, true, [&] {
    if (++selfFirings == 3) {
      loop_.stopTimer(self);
    }
  });
  // Due at the same time as the killer's first firing, but created later: must not fire.
  loop_.startTimer(0.5, false, [&] { loop_.stopTimer(victim); });
  victim = start("victim", 0.5, false);
  loop_.advance(10.0);
  EXPECT_EQ(selfFirings, 3);
  EXPECT_TRUE(firings_.empty());
  EXPECT_EQ(loop_.timerCount(), 0u);
}

TEST_F(ManualEventLoopTest, TimerStartedInsideABlockFiresLaterInTheSameAdvance) {
  // Counted from the block's own time, 1.0, so it falls at 1.5 and not at 2.5.
  loop_.startTimer(1.0, false, [this] { start("nested", 0.5, false); });
  loop_.advance(2.0);
  EXPECT_EQ(firings_, (std::vector<Firing>{{"nested", 1.5}}));
}

TEST_F(ManualEventLoopTest, PostedBlocksRunInOrderBetweenFirings) {
  std::vector<std::string> order;
  loop_.post([&] {
    order.push_back("first");
    loop_.post([&] { order.push_back("posted by first"); });
  });
  loop_.post([&] { order.push_back("second"); });
  // Keeps going until the queue is empty, so a block posted by a block also runs, behind those
  // already waiting.
  loop_.runPending();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));

  order.clear();
  loop_.startTimer(1.0, false, [&] {
    order.push_back("timer 1");
    loop_.post([&] { order.push_back("posted by timer 1"); });
  });
  loop_.startTimer(2.0, false, [&] { order.push_back("timer 2"); });
  // One advance covers both timers, yet the block posted at 1.0 must run before time moves on to
  // 2.0.
  loop_.advance(2.0);
  EXPECT_EQ(order, (std::vector<std::string>{"timer 1", "posted by timer 1", "timer 2"}));
}

TEST_F(ManualEventLoopTest, DegenerateIntervalsStillFinish) {
  start("zero once", 0.0, false);
  start("negative once", -1.0, false);
  loop_.startTimer(0.0, true, [] {});  // repeats at the shortest interval, not endlessly at 0
  // A repeat at 0 would never let time reach 0.01. The one-shots, even the negative one, fire at
  // the current time and never in the past.
  loop_.advance(0.01);
  EXPECT_EQ(firings_, (std::vector<Firing>{{"zero once", 0.0}, {"negative once", 0.0}}));
}

TEST_F(ManualEventLoopTest, RunServesBlocksPostedFromAnotherThreadUntilQuit) {
  using namespace std::chrono_literals;
  Watchdog watchdog(10s, "a manual loop's run() to be quit");
  std::vector<int> order;
  std::thread worker([&] {
    std::this_thread::sleep_for(10ms);  // let run() find an empty queue and wait
    loop_.post([&] { order.push_back(1); });
    loop_.post([&] { order.push_back(2); });
    loop_.post([&] {
      EXPECT_TRUE(loop_.isRunning());
      loop_.quit();
    });
  });
  // Blocks the test's thread until the third block quits the loop, so all three blocks run here
  // and `order` needs no lock.
  loop_.run();
  worker.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_FALSE(loop_.isRunning());
  EXPECT_DOUBLE_EQ(loop_.now(), 0.0);  // running never moves virtual time
}

}  // namespace
