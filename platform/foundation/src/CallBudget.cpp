/*
 * Keeps a running total of the time a burst of calls has used, so nextTimeout() and callEnded()
 * must come in pairs: the first stamps the start, the second charges the elapsed time.
 */
#include "platform/CallBudget.h"

#include <algorithm>

namespace platform {

CallBudget::Limits CallBudget::refreshLimits() {
  using std::chrono::milliseconds;
  return {milliseconds(100), milliseconds(20), milliseconds(50)};
}

CallBudget::CallBudget(Limits limits, std::function<Clock::time_point()> now)
    : limits_(limits), now_(std::move(now)) {}

CallBudget::Duration CallBudget::nextTimeout(bool* startsRefresh) {
  callStart_ = now_();
  const bool fresh = !any_ || callStart_ - lastEnd_ >= limits_.gap;
  if (fresh)
    spent_ = Duration{0};
  if (startsRefresh)
    *startsRefresh = fresh;
  // With refreshLimits(), 70 ms spent leaves 30 ms; 90 ms spent leaves 10, raised to 20.
  return std::max(limits_.floor, limits_.bound - spent_);
}

bool CallBudget::onlyTheFloorLeft() const {
  return any_ && now_() - lastEnd_ < limits_.gap && limits_.bound - spent_ < limits_.floor;
}

void CallBudget::callEnded() {
  lastEnd_ = now_();
  spent_ += std::chrono::duration_cast<Duration>(lastEnd_ - callStart_);
  any_ = true;
}

}  // namespace platform
