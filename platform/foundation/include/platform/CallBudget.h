#pragma once

#include <chrono>
#include <functional>

#include "platform/Export.h"

namespace platform {

// How long the main thread may wait for a player. One refresh of the bar or the panel is a burst
// of calls with no pause between them; the burst as a whole may wait `bound`, so each call gets
// what is left of it, but never less than `floor` (a healthy player answers in well under a
// millisecond, so the floor only matters for a player that is already slow). A pause of `gap`
// or more starts a new burst. Not thread-safe: its user serialises calls.
class PLATFORM_API CallBudget {
 public:
  using Clock = std::chrono::steady_clock;
  using Duration = std::chrono::microseconds;

  struct Limits {
    Duration bound;
    Duration floor;
    Duration gap;
  };

  // What every player backend allows a refresh: mpv answers a property read in 0.3-0.4 ms, and
  // changing tracks on a machine under a load of 23 its slowest of 10 000 reads took 14 ms. A
  // refresh waits 100 ms: seven times that, and below what reads as a delay. Refreshes are
  // 0.8 s apart at the least, so 50 ms of quiet starts a new one.
  static Limits refreshLimits();

  explicit CallBudget(Limits limits, std::function<Clock::time_point()> now = Clock::now);

  // The time-out for the call about to start; `startsRefresh` says whether it begins a burst.
  Duration nextTimeout(bool* startsRefresh = nullptr);
  // Whether a call starting now would get no more than the floor: its refresh has spent all
  // but less than the floor of its bound.
  bool onlyTheFloorLeft() const;
  // The call that nextTimeout() was asked for has ended.
  void callEnded();
  // What is known may be out of date (a command has just changed the player): the next call
  // begins a refresh of its own, however soon it comes.
  void endRefresh() { any_ = false; }

  const Limits& limits() const { return limits_; }

 private:
  Limits limits_;
  std::function<Clock::time_point()> now_;
  Clock::time_point callStart_{};
  Clock::time_point lastEnd_{};
  Duration spent_{0};
  bool any_ = false;
};

}  // namespace platform
