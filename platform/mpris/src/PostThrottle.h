#pragma once

#include <optional>

namespace platform::mpris {

// Announcements of player changes, coalesced: at most one post per `period` (in seconds of the
// run loop's clock). News at a quiet moment is posted at once; news inside the period after a
// post waits for the period's end, and all news of that wait goes out as one post then, so the
// latest state is always shown within one period.
class PostThrottle {
 public:
  explicit PostThrottle(double period) : period_(period) {}

  // When to post for news arriving at `now`: at once (now itself), at a later time, or none
  // when a post is already due.
  std::optional<double> news(double now);
  // The post went out at `now`.
  void posted(double now);

  double period() const { return period_; }

 private:
  double period_;
  std::optional<double> lastPost_;
  bool due_ = false;
};

}  // namespace platform::mpris
