#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/UrlSession.h"

// Records every call of one task's completion: what it got, on which thread, how often.
class CompletionRecorder {
 public:
  struct Call {
    std::optional<platform::Bytes> data;
    std::optional<platform::UrlResponse> response;
    std::optional<platform::UrlError> error;
    std::thread::id thread;
  };

  platform::UrlSession::Completion completion() {
    return
        [this](std::optional<platform::Bytes> data, std::optional<platform::UrlResponse> response,
               std::optional<platform::UrlError> error) {
          std::lock_guard lock(mutex_);
          if (!first_) {
            first_ = Call{std::move(data), std::move(response), std::move(error),
                          std::this_thread::get_id()};
          }
          ++calls_;
          called_.notify_all();
        };
  }

  // The first call, once it has come; none when the deadline passes first.
  std::optional<Call> wait(std::chrono::milliseconds deadline = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    called_.wait_for(lock, deadline, [this] { return calls_ > 0; });
    return first_;
  }

  int calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable called_;
  std::optional<Call> first_;
  int calls_ = 0;
};
