#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Export.h"

namespace platform {

using TimerId = std::uint64_t;

// The machinery behind the main run loop, installable so that a backend (Qt) can run it on its
// own event loop and tests on a manual clock. All members but post() and now() are called on
// the main thread only.
class PLATFORM_API EventLoopImplementation {
 public:
  virtual ~EventLoopImplementation();

  // Runs until quit() is called. Timers fire and posted blocks run on the calling thread.
  virtual void run() = 0;
  virtual void quit() = 0;
  virtual bool isRunning() const = 0;

  // Seconds on a monotonic clock; the timers' time base.
  virtual double now() const = 0;

  // The first firing comes `interval` seconds after the call, then (repeating) every interval.
  virtual TimerId startTimer(double interval, bool repeats, std::function<void()> onFire) = 0;
  virtual void stopTimer(TimerId id) = 0;
  // Lets a repeating timer fire up to `seconds` before it is due, together with another timer
  // that wakes the loop then, so that the loop wakes once for both. Its schedule stays as it
  // was: the next firing comes one interval after the one it took early. A loop that doesn't
  // merge wake-ups ignores it (the default).
  virtual void setTimerLeeway(TimerId id, double seconds);

  // Thread-safe: queues a block to run on the main thread and wakes the loop.
  virtual void post(std::function<void()> block) = 0;
};

// A loop that sleeps between events on the real monotonic clock (std::chrono::steady_clock).
PLATFORM_API std::unique_ptr<EventLoopImplementation> makeSystemEventLoop();

// A loop for tests: time moves only when the test advances it. advance() fires every timer
// that falls due, in order of due time (ties in order of creation), each at its own virtual
// time, and runs posted blocks. run() processes posted blocks until quit().
class PLATFORM_API ManualEventLoop : public EventLoopImplementation {
 public:
  ManualEventLoop();
  ~ManualEventLoop() override;

  void advance(double seconds);
  // Runs the blocks posted so far (and those they post), without moving time.
  void runPending();
  std::size_t timerCount() const;

  void run() override;
  void quit() override;
  bool isRunning() const override;
  double now() const override;
  TimerId startTimer(double interval, bool repeats, std::function<void()> onFire) override;
  void stopTimer(TimerId id) override;
  void post(std::function<void()> block) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The main run loop of the process. Its implementation is installed once, by main() or a test,
// on the thread that becomes the main thread; until then a system loop is installed on first use.
class PLATFORM_API RunLoop {
 public:
  static RunLoop& main();

  // Replaces the implementation and makes the calling thread the main thread. Returns a
  // non-owning pointer to the implementation installed (handy for a ManualEventLoop in tests).
  EventLoopImplementation* install(std::unique_ptr<EventLoopImplementation> implementation);
  EventLoopImplementation& implementation();

  // Runs until the loop stops. Once run() has returned the loop counts as stopped until an
  // implementation is installed again, so that no worker waits for a queue nobody serves.
  void run();
  // Stops the loop; afterwards main-queue hand-offs from workers return without running.
  void stop();
  bool isStopped() const;

  double now() const;
  void post(std::function<void()> block);
  bool isMainThread() const;
  std::thread::id mainThreadId() const;

 private:
  RunLoop();
  struct State;
  std::unique_ptr<State> state_;
};

// A repeating or one-shot timer on the main run loop; its block runs on the main thread. The
// timer runs while it is valid and held: invalidate() or dropping the last reference stops it,
// and a one-shot timer is invalid once it has fired. Invalidating from inside any timer's block
// (its own included) is safe.
class PLATFORM_API Timer {
 public:
  static std::shared_ptr<Timer> scheduledTimer(double interval, std::function<void()> block,
                                               bool repeats);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  void invalidate();
  bool isValid() const;
  double interval() const { return interval_; }
  // How much earlier than due a repeating timer may fire to join another timer's wake-up
  // (EventLoopImplementation::setTimerLeeway); 0, the default, fires it when due.
  void setLeeway(double seconds);
  double leeway() const { return leeway_; }

 private:
  Timer(double interval, bool repeats);
  double interval_;
  bool repeats_;
  double leeway_ = 0.0;
  bool valid_ = true;
  TimerId id_ = 0;
  std::uint64_t loopGeneration_ = 0;  // the loop implementation the timer was started on
};

// Main-queue hand-off. On the main thread the block runs inline. From another thread it is
// queued on the main run loop and the caller waits until it has run; when the loop has stopped
// (or stops while the caller waits) the call returns without running it. Never deadlocks.
PLATFORM_API void dispatchSyncMain(std::function<void()> block);
// Queues the block on the main run loop and returns at once.
PLATFORM_API void dispatchAsyncMain(std::function<void()> block);

}  // namespace platform
