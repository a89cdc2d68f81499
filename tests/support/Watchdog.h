#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

// A hard deadline for a test that waits on a loop, a thread or a child process: unless the
// watchdog is destroyed in time, it names the test's wait and ends the process with a failure,
// so a hang shows up as a loud error instead of a stuck run.
class Watchdog {
 public:
  Watchdog(std::chrono::milliseconds limit, std::string what)
      : what_(std::move(what)), thread_([this, limit] { watch(limit); }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      disarmed_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  void watch(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, limit, [this] { return disarmed_; })) {
      std::fprintf(stderr, "Watchdog: gave up after %lld ms waiting for %s\n",
                   static_cast<long long>(limit.count()), what_.c_str());
      std::fflush(stderr);
      std::_Exit(EXIT_FAILURE);
    }
  }

  std::string what_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool disarmed_ = false;
  std::thread thread_;  // last: it starts once the rest is ready
};
