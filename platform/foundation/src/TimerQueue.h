#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/RunLoop.h"

namespace platform::detail {

// The timers of one event loop, ordered by due time (ties by creation). Not thread-safe: the
// loop that owns it guards it. Callbacks are shared so that one keeps living while it runs,
// even when its timer is stopped from inside.
class TimerQueue {
 public:
  using Callback = std::shared_ptr<std::function<void()>>;

  struct Firing {
    TimerId id;
    double dueTime;
    Callback onFire;
  };

  // Ids are unique in the process, so a stale id never stops another loop's timer.
  TimerId add(double now, double interval, bool repeats, std::function<void()> onFire);
  // Gives the callback back so the caller can drop it outside its lock.
  Callback remove(TimerId id);
  std::optional<double> nextDueTime() const;
  // The earliest timer due at or before `limit`. A one-shot leaves the queue; a repeating one
  // is scheduled again: at its next interval (catchUp) or at the first one after `limit`.
  std::optional<Firing> takeDue(double limit, bool catchUp);
  std::size_t size() const { return entries_.size(); }
  std::vector<Callback> takeAll();

 private:
  struct Entry {
    double start;
    double interval;
    bool repeats;
    std::uint64_t count;  // firings scheduled so far: due at start + count * interval
    double due;
    Callback onFire;
  };
  std::map<TimerId, Entry> entries_;
  std::set<std::pair<double, TimerId>> order_;
};

}  // namespace platform::detail
