/*
 * An event loop with a hand-driven clock: time moves only inside advance(), so timers fire without
 * real waiting. Posted blocks, timers and the clock share one State under one mutex, which is
 * released before a callback runs so that the callback can post, start or stop timers, or quit.
 * run() works through posted blocks until quit() and fires no timers; advance() and runPending()
 * work without it.
 */
#include <condition_variable>
#include <deque>
#include <mutex>

#include "TimerQueue.h"
#include "platform/RunLoop.h"

namespace platform {

struct ManualEventLoop::State {
  mutable std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::function<void()>> posted;
  detail::TimerQueue timers;
  double now = 0.0;
  bool running = false;
  bool quitRequested = false;

  // Runs one posted block, if any; false when there was none.
  bool runOnePosted() {
    std::unique_lock lock(mutex);
    if (posted.empty()) {
      return false;
    }
    auto block = std::move(posted.front());
    posted.pop_front();
    lock.unlock();
    block();
    return true;
  }
};

ManualEventLoop::ManualEventLoop() : state_(std::make_unique<State>()) {}

ManualEventLoop::~ManualEventLoop() {
  std::deque<std::function<void()>> posted;
  std::vector<detail::TimerQueue::Callback> timers;
  {
    // Callbacks are moved out under the lock but destroyed after it, as their captures may call
    // back into the loop.
    std::lock_guard lock(state_->mutex);
    posted.swap(state_->posted);
    timers = state_->timers.takeAll();
  }
}

void ManualEventLoop::advance(double seconds) {
  double target;
  {
    std::lock_guard lock(state_->mutex);
    target = state_->now + (seconds > 0.0 ? seconds : 0.0);
  }
  for (;;) {
    runPending();
    std::unique_lock lock(state_->mutex);
    // From 5.0, advance(1.0) has target 6.0; a timer due at 5.25 sets the clock to 5.25, so a
    // timer its callback starts is added against 5.25, not 6.0.
    auto firing = state_->timers.takeDue(target, /*catchUp=*/true);
    if (!firing) {
      break;
    }
    // An overdue timer must not turn the clock back.
    if (firing->dueTime > state_->now) {
      state_->now = firing->dueTime;
    }
    lock.unlock();
    (*firing->onFire)();
  }
  {
    std::lock_guard lock(state_->mutex);
    state_->now = target;
  }
  runPending();
}

void ManualEventLoop::runPending() {
  // Also runs blocks posted meanwhile, so one that always reposts itself keeps this from
  // returning.
  while (state_->runOnePosted()) {
  }
}

std::size_t ManualEventLoop::timerCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->timers.size();
}

void ManualEventLoop::run() {
  std::unique_lock lock(state_->mutex);
  if (state_->running) {
    return;
  }
  state_->running = true;
  // Forgets any quit() made before this run().
  state_->quitRequested = false;
  while (!state_->quitRequested) {
    if (state_->posted.empty()) {
      state_->wake.wait(lock);
      continue;
    }
    auto block = std::move(state_->posted.front());
    state_->posted.pop_front();
    lock.unlock();
    block();
    // Captures die while the mutex is free; their destructors may need it.
    block = nullptr;
    lock.lock();
  }
  state_->running = false;
}

void ManualEventLoop::quit() {
  std::lock_guard lock(state_->mutex);
  state_->quitRequested = true;
  state_->wake.notify_all();
}

bool ManualEventLoop::isRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->running;
}

double ManualEventLoop::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

TimerId ManualEventLoop::startTimer(double interval, bool repeats, std::function<void()> onFire) {
  std::lock_guard lock(state_->mutex);
  return state_->timers.add(state_->now, interval, repeats, std::move(onFire));
}

void ManualEventLoop::stopTimer(TimerId id) {
  detail::TimerQueue::Callback removed;
  std::lock_guard lock(state_->mutex);
  removed = state_->timers.remove(id);
  // `removed` is declared before the guard, so it dies after the lock is released.
}

void ManualEventLoop::post(std::function<void()> block) {
  if (!block) {
    return;
  }
  std::lock_guard lock(state_->mutex);
  state_->posted.push_back(std::move(block));
  state_->wake.notify_all();
}

}  // namespace platform
