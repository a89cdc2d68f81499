#include "session/QtEventLoop.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "panel/RepaintBatch.h"
#include "platform/qt/QtBackend.h"

namespace platform::qt {

namespace {

int toMilliseconds(double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) {
    return 0;
  }
  const double ms = std::ceil(seconds * 1000.0);
  constexpr double largest = static_cast<double>(std::numeric_limits<int>::max());
  return ms >= largest ? std::numeric_limits<int>::max() : static_cast<int>(ms);
}

}  // namespace

QtEventLoop::QtEventLoop() : receiver_(std::make_unique<QObject>()) {}

QtEventLoop::~QtEventLoop() {
  for (auto& [id, entry] : timers_) {
    delete entry.timer;
  }
  for (QTimer* timer : spare_) {
    delete timer;
  }
  std::lock_guard lock(receiverMutex_);
  receiver_.reset();
}

void QtEventLoop::run() {
  if (quitRequested_) {
    // quit() came before run(): the loop ends at once, as it would have right after starting.
    quitRequested_ = false;
    return;
  }
  const RepaintBatch::Pause drawsAsItGoes;
  QEventLoop loop;
  loops_.push_back(&loop);
  loop.exec();
  loops_.pop_back();
}

void QtEventLoop::quit() {
  if (loops_.empty()) {
    quitRequested_ = true;
    return;
  }
  // Stops the innermost run (quit() may come from a block run inside a nested one).
  loops_.back()->quit();
}

bool QtEventLoop::isRunning() const {
  return !loops_.empty();
}

double QtEventLoop::now() const {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

TimerId QtEventLoop::startTimer(double interval, bool repeats, std::function<void()> onFire) {
  const TimerId id = nextTimerId_++;
  QTimer* timer = nullptr;
  if (spare_.empty()) {
    timer = new QTimer;
  } else {
    timer = spare_.back();
    spare_.pop_back();
  }
  timer->setTimerType(Qt::PreciseTimer);
  timer->setSingleShot(!repeats);
  const int milliseconds = toMilliseconds(interval);
  timer->setInterval(milliseconds);
  QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
  timers_.emplace(
      id, TimerEntry{timer, std::make_shared<const std::function<void()>>(std::move(onFire)),
                     repeats, milliseconds, 0});
  timer->start();
  return id;
}

void QtEventLoop::fire(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) {
    return;
  }
  // The block may stop this timer or start others: hold it, and run it after the bookkeeping.
  const auto block = it->second.onFire;
  if (!it->second.repeats) {
    forget(it);
  } else if (it->second.timer->interval() != it->second.interval) {
    // It last fired early: from now on its own interval again.
    it->second.timer->setInterval(it->second.interval);
  }
  // What the blocks change is drawn before the loop sleeps again, not in a turn of its own.
  const RepaintBatch repaints;
  (*block)();
  fireEarlyAlongside(id);
}

void QtEventLoop::fireEarlyAlongside(TimerId id) {
  // The loop is awake: timers due within their leeway fire now rather than wake it again.
  std::vector<TimerId> early;
  for (const TimerId other : withLeeway_) {
    const TimerEntry& entry = timers_.at(other);
    if (other != id && entry.timer->isActive() && entry.timer->remainingTime() <= entry.leeway) {
      early.push_back(other);
    }
  }
  for (const TimerId other : early) {
    auto it = timers_.find(other);
    if (it == timers_.end()) {
      continue;  // stopped by a block that ran before it
    }
    // Next due one interval after the firing it takes early, as if it had waited for it.
    const int remaining = std::max(it->second.timer->remainingTime(), 0);
    it->second.timer->start(it->second.interval + remaining);
    const auto block = it->second.onFire;
    (*block)();
  }
}

void QtEventLoop::setTimerLeeway(TimerId id, double seconds) {
  auto it = timers_.find(id);
  if (it != timers_.end() && it->second.repeats) {
    it->second.leeway = toMilliseconds(seconds);
    if (it->second.leeway > 0) {
      withLeeway_.insert(id);
    } else {
      withLeeway_.erase(id);
    }
  }
}

void QtEventLoop::stopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) {
    return;
  }
  forget(it);
}

void QtEventLoop::forget(std::map<TimerId, TimerEntry>::iterator it) {
  retire(it->second.timer);
  withLeeway_.erase(it->first);
  timers_.erase(it);
}

void QtEventLoop::retire(QTimer* timer) {
  // Kept for the next timer rather than deleted: stopTimer may come from inside this timer's
  // own timeout (no deleting it there), and a deferred delete would never run once the loop
  // has ended.
  timer->stop();
  QObject::disconnect(timer, &QTimer::timeout, nullptr, nullptr);
  spare_.push_back(timer);
}

void QtEventLoop::post(std::function<void()> block) {
  std::lock_guard lock(receiverMutex_);
  if (!receiver_) {
    return;
  }
  QMetaObject::invokeMethod(
      receiver_.get(), [block = std::move(block)] { block(); }, Qt::QueuedConnection);
}

std::unique_ptr<EventLoopImplementation> makeQtEventLoop() {
  return std::make_unique<QtEventLoop>();
}

}  // namespace platform::qt
