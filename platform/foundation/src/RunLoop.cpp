#include "platform/RunLoop.h"

#include <atomic>
#include <mutex>

#include "RunLoopDetail.h"

namespace platform {

namespace {

std::atomic<std::uint64_t> generation{0};

// The thread that loaded the library: in a program, its initial thread. A loop made on first
// use, before anyone installed one, belongs to it, whichever thread happened to use it first.
const std::thread::id loadingThread = std::this_thread::get_id();

}  // namespace

std::uint64_t detail::loopGeneration() {
  return generation.load(std::memory_order_acquire);
}

struct RunLoop::State {
  mutable std::mutex mutex;
  std::unique_ptr<EventLoopImplementation> implementation;
  std::thread::id mainThread = loadingThread;
  std::atomic<bool> stopped{false};

  EventLoopImplementation& current() {
    if (!implementation) {
      implementation = makeSystemEventLoop();
      generation.fetch_add(1, std::memory_order_acq_rel);
    }
    return *implementation;
  }
};

RunLoop::RunLoop() : state_(std::make_unique<State>()) {}

RunLoop& RunLoop::main() {
  // Never destroyed: workers may still hand blocks over while the process exits.
  static RunLoop* const loop = new RunLoop;
  return *loop;
}

EventLoopImplementation* RunLoop::install(std::unique_ptr<EventLoopImplementation> implementation) {
  EventLoopImplementation* const installed = implementation.get();
  {
    std::lock_guard lock(state_->mutex);
    implementation.swap(state_->implementation);
    state_->mainThread = std::this_thread::get_id();
    generation.fetch_add(1, std::memory_order_acq_rel);
    state_->stopped = false;
  }
  // The previous loop dies unlocked: blocks still queued in it release their waiters, and
  // timers' captures may reach back into the run loop.
  implementation.reset();
  return installed;
}

EventLoopImplementation& RunLoop::implementation() {
  std::lock_guard lock(state_->mutex);
  return state_->current();
}

void RunLoop::run() {
  if (state_->stopped) {
    return;
  }
  implementation().run();
  // Nothing services the queue any more: release the workers instead of letting them wait.
  state_->stopped = true;
  detail::abandonWaitingHandOffs();
}

void RunLoop::stop() {
  state_->stopped = true;
  if (isMainThread()) {
    implementation().quit();
  } else {
    post([] { RunLoop::main().implementation().quit(); });
  }
  detail::abandonWaitingHandOffs();
}

bool RunLoop::isStopped() const {
  return state_->stopped;
}

double RunLoop::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->current().now();
}

void RunLoop::post(std::function<void()> block) {
  std::lock_guard lock(state_->mutex);
  state_->current().post(std::move(block));
}

bool RunLoop::isMainThread() const {
  return std::this_thread::get_id() == mainThreadId();
}

std::thread::id RunLoop::mainThreadId() const {
  std::lock_guard lock(state_->mutex);
  return state_->mainThread;
}

}  // namespace platform
