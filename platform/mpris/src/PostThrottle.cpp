/*
 * Allows one pending post: once news() has returned a time, it returns none until posted()
 * restarts the period.
 */
#include "PostThrottle.h"

namespace platform::mpris {

std::optional<double> PostThrottle::news(double now) {
  if (due_)
    return std::nullopt;
  due_ = true;
  if (!lastPost_ || now >= *lastPost_ + period_)
    return now;
  return *lastPost_ + period_;
}

void PostThrottle::posted(double now) {
  lastPost_ = now;
  due_ = false;
}

}  // namespace platform::mpris
