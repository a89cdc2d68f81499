#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "BusErrors.h"
#include "PlayerCache.h"

// What the D-Bus thread learns, as plain values, in the order it learnt it; and the queue that
// carries it to the main thread.
namespace platform::mpris {

struct Failure {
  CallFailure kind;
  ErrorInfo info;
};

// A well-known name got a new owner (a unique name such as ":1.42"), or none.
struct OwnerNews {
  std::string busName;
  std::string newOwner;
};
struct PropertiesNews {
  std::string sender;
  PropertyUpdate update;
  Clock::time_point at;
  bool stale = false;  // a property the bridge answers from was invalidated, not sent
};
struct SeekedNews {
  std::string sender;
  double positionUs = 0.0;
  Clock::time_point at;
};
// A GetAll came back or failed. `tokens`: the refreshes that were waiting for it (none for a
// probe).
struct AnswerNews {
  std::string owner;
  std::vector<std::uint64_t> tokens;
  std::optional<PropertyUpdate> properties;
  std::optional<Failure> failure;
  Clock::time_point at;
};
// What the root interface says of a player: its Identity and whether Raise works.
struct PlayerIdentity {
  std::optional<std::string> identity;
  bool canRaise = false;
};
struct CommandNews {
  std::string owner;
  std::uint64_t token = 0;
  std::optional<Failure> failure;
  // The answer of a ReadIdentity call; none when it timed out (then it may be asked again).
  std::optional<PlayerIdentity> identity{};
};
// The session bus went away (every player with it) or came back.
struct BusNews {
  bool connected = false;
};
// The start-up scan is over: every player on the bus then has been told as OwnerNews before
// this, or the bus could not be reached. Once a run.
struct StartupNews {};

using News = std::variant<OwnerNews, PropertiesNews, SeekedNews, AnswerNews, CommandNews, BusNews,
                          StartupNews>;

class NewsQueue {
 public:
  // True when the queue was empty before: whoever pushes then tells the main thread to take.
  bool push(News news) {
    bool wasEmpty = false;
    {
      std::lock_guard lock(mutex_);
      wasEmpty = items_.empty();
      items_.push_back(std::move(news));
    }
    arrived_.notify_all();
    return wasEmpty;
  }
  std::vector<News> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
  }
  // Waits until some queued news satisfies `ready`, or `deadline` passes; says which.
  bool waitFor(const std::function<bool(const News&)>& ready, Clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    std::size_t seen = 0;
    return arrived_.wait_until(lock, deadline, [&] {
      for (; seen < items_.size(); ++seen) {
        if (ready(items_[seen]))
          return true;
      }
      return false;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<News> items_;
};

}  // namespace platform::mpris
