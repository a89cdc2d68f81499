#include <condition_variable>
#include <mutex>
#include <set>

#include "RunLoopDetail.h"
#include "platform/RunLoop.h"

namespace platform {

namespace {

// One synchronous hand-off: the worker waits until the main thread has run the block, or
// until the block can no longer run (the loop stopped, or its queue was dropped).
class HandOff {
 public:
  // Main thread: true when the block may run; a hand-off given up on stays given up.
  bool begin() {
    std::lock_guard lock(mutex_);
    if (phase_ != Phase::Pending) {
      return false;
    }
    phase_ = Phase::Running;
    return true;
  }

  // Ends the wait unless the block is running: a running block may use the worker's stack.
  void abandon() {
    std::lock_guard lock(mutex_);
    if (phase_ == Phase::Pending) {
      phase_ = Phase::Done;
      done_.notify_all();
    }
  }

  void finish() {
    std::lock_guard lock(mutex_);
    phase_ = Phase::Done;
    done_.notify_all();
  }

  void wait() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return phase_ == Phase::Done; });
  }

 private:
  enum class Phase { Pending, Running, Done };
  std::mutex mutex_;
  std::condition_variable done_;
  Phase phase_ = Phase::Pending;
};

// What travels through the queue. However the loop copies or drops the posted function, the
// last copy to die ends the wait, so a block that never runs never leaves a worker waiting.
class Ticket {
 public:
  Ticket(std::shared_ptr<HandOff> handOff, std::function<void()> block)
      : handOff_(std::move(handOff)), block_(std::move(block)) {}
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() {
    block_ = nullptr;
    handOff_->finish();
  }

  void run() {
    if (!handOff_->begin()) {
      return;
    }
    block_();
    handOff_->finish();
  }

 private:
  std::shared_ptr<HandOff> handOff_;
  std::function<void()> block_;
};

struct Waiting {
  std::mutex mutex;
  std::set<std::shared_ptr<HandOff>> handOffs;
};

Waiting& waiting() {
  static Waiting* const registry = new Waiting;
  return *registry;
}

}  // namespace

void detail::abandonWaitingHandOffs() {
  auto& registry = waiting();
  std::lock_guard lock(registry.mutex);
  for (const auto& handOff : registry.handOffs) {
    handOff->abandon();
  }
}

void dispatchSyncMain(std::function<void()> block) {
  if (!block) {
    return;
  }
  RunLoop& loop = RunLoop::main();
  if (loop.isMainThread()) {
    block();
    return;
  }
  auto handOff = std::make_shared<HandOff>();
  auto& registry = waiting();
  {
    // Checked under the registry's lock: stop() sets the flag before it walks the registry,
    // so either this call sees the flag or stop() sees this hand-off.
    std::lock_guard lock(registry.mutex);
    if (loop.isStopped()) {
      return;
    }
    registry.handOffs.insert(handOff);
  }
  auto ticket = std::make_shared<Ticket>(handOff, std::move(block));
  loop.post([ticket = std::move(ticket)] { ticket->run(); });
  handOff->wait();
  std::lock_guard lock(registry.mutex);
  registry.handOffs.erase(handOff);
}

void dispatchAsyncMain(std::function<void()> block) {
  if (block) {
    RunLoop::main().post(std::move(block));
  }
}

}  // namespace platform
