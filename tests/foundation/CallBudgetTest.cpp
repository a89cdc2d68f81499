/*
 * Checks how a budget of time is shared out among calls that follow each other closely. The
 * fixture's `now` is the only clock the budget reads, so nothing sleeps. `call` plays one whole
 * call in the order the budget needs: the pause, `nextTimeout`, the call's length, then
 * `callEnded`.
 */
#include <gtest/gtest.h>

#include "platform/CallBudget.h"

namespace platform {
namespace {

using std::chrono::milliseconds;

class CallBudgetTest : public ::testing::Test {
 protected:
  // A call of `length` starting `pause` after the previous one ended; gives its time-out.
  milliseconds call(milliseconds length, milliseconds pause = milliseconds(0)) {
    now += pause;
    const auto timeout = budget.nextTimeout();
    now += length;
    budget.callEnded();
    return std::chrono::duration_cast<milliseconds>(timeout);
  }

  CallBudget::Clock::time_point now{};
  // Bound, floor and gap, in that order. `now` is declared first so that it has a value before the
  // budget is built.
  CallBudget budget{{milliseconds(200), milliseconds(20), milliseconds(50)},
                    [this] { return now; }};
};

TEST_F(CallBudgetTest, ARefreshSharesOneBoundAndEachCallKeepsTheFloor) {
  EXPECT_EQ(call(milliseconds(120)), milliseconds(200));
  EXPECT_EQ(call(milliseconds(50)), milliseconds(80));
  EXPECT_EQ(call(milliseconds(1)), milliseconds(30));
  EXPECT_EQ(call(milliseconds(1)), milliseconds(29));
  EXPECT_FALSE(budget.onlyTheFloorLeft()) << "28 ms of the bound are left";
  EXPECT_EQ(call(milliseconds(30)), milliseconds(28));
  EXPECT_TRUE(budget.onlyTheFloorLeft());
  EXPECT_EQ(call(milliseconds(0)), milliseconds(20));  // spent: the floor
}

TEST_F(CallBudgetTest, APauseStartsAFreshRefresh) {
  // 190 of 200 ms are spent; the 10 left are less than the floor of 20. A pause of 49 ms is still
  // short of the gap of 50.
  call(milliseconds(190));
  EXPECT_TRUE(budget.onlyTheFloorLeft());
  EXPECT_EQ(call(milliseconds(1), milliseconds(49)), milliseconds(20));
  now += milliseconds(50);
  EXPECT_FALSE(budget.onlyTheFloorLeft()) << "the pause ended the refresh";
  EXPECT_EQ(call(milliseconds(1)), milliseconds(200));
}

TEST_F(CallBudgetTest, AnEndedRefreshMakesTheNextCallStartOneAtOnce) {
  call(milliseconds(190));
  budget.endRefresh();
  EXPECT_FALSE(budget.onlyTheFloorLeft());
  bool startsRefresh = false;
  EXPECT_EQ(budget.nextTimeout(&startsRefresh), milliseconds(200));
  EXPECT_TRUE(startsRefresh);
}

}  // namespace
}  // namespace platform
