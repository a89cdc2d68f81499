#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/RunLoop.h"

namespace platform::qt {

// The main run loop on Qt's event loop. Timers are QTimers of the main thread; post() hands
// the block to an object that lives there through a queued invocation, which wakes the loop.
class QtEventLoop final : public EventLoopImplementation {
 public:
  QtEventLoop();
  ~QtEventLoop() override;

  void run() override;
  void quit() override;
  bool isRunning() const override;
  double now() const override;
  TimerId startTimer(double interval, bool repeats, std::function<void()> onFire) override;
  void stopTimer(TimerId id) override;
  void setTimerLeeway(TimerId id, double seconds) override;
  void post(std::function<void()> block) override;

 private:
  void fire(TimerId id);
  void fireEarlyAlongside(TimerId id);
  void retire(QTimer* timer);

  // Blocks run in the context of this object; deleting it drops those still queued.
  std::unique_ptr<QObject> receiver_;
  // Guards receiver_ against a worker posting while the loop is being destroyed.
  mutable std::mutex receiverMutex_;
  struct TimerEntry {
    QTimer* timer;
    // Shared, so a firing runs it without copying what it holds.
    std::shared_ptr<const std::function<void()>> onFire;
    bool repeats;
    int interval = 0;  // milliseconds
    int leeway = 0;    // milliseconds
  };
  std::map<TimerId, TimerEntry> timers_;
  // The timers with a leeway: the only ones a firing may take along.
  std::set<TimerId> withLeeway_;
  // Stops a timer and drops its entry.
  void forget(std::map<TimerId, TimerEntry>::iterator it);
  std::vector<QTimer*> spare_;
  TimerId nextTimerId_ = 1;
  std::vector<QEventLoop*> loops_;
  bool quitRequested_ = false;
};

}  // namespace platform::qt
