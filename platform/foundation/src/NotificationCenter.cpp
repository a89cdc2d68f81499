/*
 * Keeps a mutex-guarded list of handlers and calls those whose name and sender match a posted
 * notification, in the order they were added. Posting copies the matches under the lock and calls
 * them after releasing it, so a handler may add, remove or post in turn without deadlock.
 * Registrations are shared: one that is removed during a post stays alive until that post lets go
 * of it.
 */
#include "platform/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Registration {
  ObjectId observer;
  std::string name;
  ObjectId sender;
  NotificationCenter::Handler handler;
  // Cleared on removal; a post that took its snapshot earlier checks it before each call.
  std::atomic<bool> active{true};
};

}  // namespace

struct NotificationCenter::State {
  std::mutex mutex;
  std::vector<std::shared_ptr<Registration>> registrations;
};

NotificationCenter::NotificationCenter() : state_(std::make_unique<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: objects that die during static destruction still unsubscribe from it.
  static NotificationCenter* const center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(ObjectId observer, std::string name, Handler handler,
                                     ObjectId sender) {
  // Calling an empty std::function throws, so one is not registered at all.
  if (!handler) {
    return;
  }
  auto registration = std::make_shared<Registration>();
  registration->observer = observer;
  registration->name = std::move(name);
  registration->sender = sender;
  registration->handler = std::move(handler);
  std::lock_guard lock(state_->mutex);
  state_->registrations.push_back(std::move(registration));
}

void NotificationCenter::removeObserver(ObjectId observer) {
  std::vector<std::shared_ptr<Registration>> removed;
  {
    std::lock_guard lock(state_->mutex);
    auto& all = state_->registrations;
    // One observer may hold several registrations and all of them go. erase returns the next
    // position, so the iterator is advanced by hand only when nothing was erased.
    for (auto it = all.begin(); it != all.end();) {
      if ((*it)->observer == observer) {
        (*it)->active = false;
        removed.push_back(std::move(*it));
        it = all.erase(it);
      } else {
        ++it;
      }
    }
  }
  // `removed` dies here, outside the lock: a handler's captures may unsubscribe in turn.
}

void NotificationCenter::post(const std::string& name, ObjectId sender) {
  std::vector<std::shared_ptr<Registration>> matching;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& registration : state_->registrations) {
      // A registration with a null sender hears posts from any sender; otherwise the two must be
      // equal.
      if (registration->name == name &&
          (registration->sender == nullptr || registration->sender == sender)) {
        matching.push_back(registration);
      }
    }
  }
  const Notification notification{name, sender};
  for (const auto& registration : matching) {
    // Read again for each call, because an earlier handler in this same loop may have removed this
    // one.
    if (registration->active) {
      registration->handler(notification);
    }
  }
}

}  // namespace platform
