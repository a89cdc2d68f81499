/*
 * Gives each call what earlier calls, less than a gap apart, have left of a shared bound.
 */
#include "CallBudget.h"

#include <algorithm>

namespace platform::mpris {

CallBudget::CallBudget(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

CallBudget::Duration CallBudget::nextTimeout() {
  callStart_ = now_();
  if (!any_ || callStart_ - lastEnd_ >= limits_.gap)
    spent_ = Duration{0};
  // With bound 100, floor 20 and 90 spent, the call gets 20.
  return std::max(limits_.floor, limits_.bound - spent_);
}

void CallBudget::callEnded() {
  lastEnd_ = now_();
  spent_ += std::chrono::duration_cast<Duration>(lastEnd_ - callStart_);
  any_ = true;
}

}  // namespace platform::mpris
