#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/NotificationCenter.h"

// Observes one notification name on the default centre, from any sender, for the length of a
// scope, and records the sender of every post. `onPost` (optional) runs inside each delivery,
// after the sender is recorded: a test can put the posts into one timeline with other events.
class NotificationRecorder {
 public:
  explicit NotificationRecorder(std::string name, std::function<void()> onPost = {})
      : onPost_(std::move(onPost)) {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, std::move(name), [this](const platform::Notification& notification) {
          {
            std::lock_guard lock(mutex_);
            senders_.push_back(notification.object);
          }
          if (onPost_) {
            onPost_();
          }
        });
  }
  NotificationRecorder(const NotificationRecorder&) = delete;
  NotificationRecorder& operator=(const NotificationRecorder&) = delete;
  ~NotificationRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

  std::vector<platform::ObjectId> senders() const {
    std::lock_guard lock(mutex_);
    return senders_;
  }

 private:
  std::function<void()> onPost_;
  mutable std::mutex mutex_;
  std::vector<platform::ObjectId> senders_;
};
