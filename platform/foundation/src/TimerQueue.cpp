#include "TimerQueue.h"

#include <atomic>
#include <cmath>

namespace platform::detail {

namespace {

// As the desktop platform does, a repeating timer fires at most every 0.1 ms; anything beyond
// about thirty years is as good as never and keeps the clock arithmetic finite.
constexpr double kMinimumRepeatInterval = 0.0001;
constexpr double kLongestInterval = 1e9;

double saneInterval(double interval, bool repeats) {
  const double floor = repeats ? kMinimumRepeatInterval : 0.0;
  if (!(interval > floor)) {  // also NaN
    return floor;
  }
  return std::fmin(interval, kLongestInterval);
}

std::atomic<TimerId> nextTimerId{1};

}  // namespace

TimerId TimerQueue::add(double now, double interval, bool repeats, std::function<void()> onFire) {
  const TimerId id = nextTimerId.fetch_add(1, std::memory_order_relaxed);
  interval = saneInterval(interval, repeats);
  Entry entry{now, interval,       repeats,
              1,   now + interval, std::make_shared<std::function<void()>>(std::move(onFire))};
  order_.emplace(entry.due, id);
  entries_.emplace(id, std::move(entry));
  return id;
}

TimerQueue::Callback TimerQueue::remove(TimerId id) {
  const auto it = entries_.find(id);
  if (it == entries_.end()) {
    return nullptr;
  }
  order_.erase({it->second.due, id});
  Callback onFire = std::move(it->second.onFire);
  entries_.erase(it);
  return onFire;
}

std::optional<double> TimerQueue::nextDueTime() const {
  if (order_.empty()) {
    return std::nullopt;
  }
  return order_.begin()->first;
}

std::optional<TimerQueue::Firing> TimerQueue::takeDue(double limit, bool catchUp) {
  if (order_.empty() || order_.begin()->first > limit) {
    return std::nullopt;
  }
  const auto [due, id] = *order_.begin();
  order_.erase(order_.begin());
  auto it = entries_.find(id);
  Entry& entry = it->second;
  Firing firing{id, due, entry.onFire};
  if (!entry.repeats) {
    entries_.erase(it);
    return firing;
  }
  std::uint64_t next = entry.count + 1;
  if (!catchUp) {
    // A loop that was held up skips the firings it missed instead of firing them in a burst.
    const double elapsed = std::floor((limit - entry.start) / entry.interval) + 1.0;
    if (elapsed > static_cast<double>(next)) {
      next = static_cast<std::uint64_t>(elapsed);
    }
  }
  entry.count = next;
  entry.due = entry.start + static_cast<double>(next) * entry.interval;
  order_.emplace(entry.due, id);
  return firing;
}

std::vector<TimerQueue::Callback> TimerQueue::takeAll() {
  std::vector<Callback> all;
  all.reserve(entries_.size());
  for (auto& [id, entry] : entries_) {
    all.push_back(std::move(entry.onFire));
  }
  entries_.clear();
  order_.clear();
  return all;
}

}  // namespace platform::detail
