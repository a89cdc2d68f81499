#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "TimerQueue.h"
#include "platform/RunLoop.h"

namespace platform {

EventLoopImplementation::~EventLoopImplementation() = default;

void EventLoopImplementation::setTimerLeeway(TimerId, double) {}

namespace {

using Clock = std::chrono::steady_clock;

// Waits are capped so that the clock arithmetic never overflows; waking once a day is free.
constexpr double kLongestWait = 86400.0;

class SystemEventLoop final : public EventLoopImplementation {
 public:
  ~SystemEventLoop() override {
    std::deque<std::function<void()>> posted;
    std::vector<detail::TimerQueue::Callback> timers;
    {
      std::lock_guard lock(mutex_);
      posted.swap(posted_);
      timers = timers_.takeAll();
    }
    // Blocks and callbacks die here, unlocked: their captures may call back into the loop.
  }

  void run() override {
    {
      std::lock_guard lock(mutex_);
      if (running_) {
        return;  // already running further up this thread's stack
      }
      running_ = true;
      quitRequested_ = false;
    }
    std::unique_lock lock(mutex_);
    while (!quitRequested_) {
      if (!posted_.empty()) {
        auto block = std::move(posted_.front());
        posted_.pop_front();
        lock.unlock();
        block();
        block = nullptr;  // its captures die before the lock is taken again
        lock.lock();
        continue;
      }
      if (auto firing = timers_.takeDue(secondsNow(), /*catchUp=*/false)) {
        lock.unlock();
        (*firing->onFire)();
        firing.reset();
        lock.lock();
        continue;
      }
      if (const auto due = timers_.nextDueTime()) {
        const double wait = std::fmin(*due - secondsNow(), kLongestWait);
        wake_.wait_for(lock, std::chrono::duration<double>(wait));
      } else {
        wake_.wait(lock);
      }
    }
    running_ = false;
  }

  void quit() override {
    std::lock_guard lock(mutex_);
    quitRequested_ = true;
    wake_.notify_all();
  }

  bool isRunning() const override {
    std::lock_guard lock(mutex_);
    return running_;
  }

  double now() const override { return secondsNow(); }

  TimerId startTimer(double interval, bool repeats, std::function<void()> onFire) override {
    std::lock_guard lock(mutex_);
    const TimerId id = timers_.add(secondsNow(), interval, repeats, std::move(onFire));
    wake_.notify_all();  // the new timer may be due before the one the loop sleeps for
    return id;
  }

  void stopTimer(TimerId id) override {
    detail::TimerQueue::Callback removed;
    {
      std::lock_guard lock(mutex_);
      removed = timers_.remove(id);
    }
  }

  void post(std::function<void()> block) override {
    if (!block) {
      return;
    }
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(block));
    wake_.notify_all();
  }

 private:
  double secondsNow() const {
    return std::chrono::duration<double>(Clock::now() - origin_).count();
  }

  const Clock::time_point origin_ = Clock::now();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
  detail::TimerQueue timers_;
  bool running_ = false;
  bool quitRequested_ = false;
};

}  // namespace

std::unique_ptr<EventLoopImplementation> makeSystemEventLoop() {
  return std::make_unique<SystemEventLoop>();
}

}  // namespace platform
