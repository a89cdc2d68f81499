#include "RunLoopDetail.h"
#include "platform/RunLoop.h"

namespace platform {

Timer::Timer(double interval, bool repeats) : interval_(interval), repeats_(repeats) {}

Timer::~Timer() {
  invalidate();
}

std::shared_ptr<Timer> Timer::scheduledTimer(double interval, std::function<void()> block,
                                             bool repeats) {
  std::shared_ptr<Timer> timer(new Timer(interval, repeats));
  if (!block) {
    timer->valid_ = false;
    return timer;
  }
  auto& loop = RunLoop::main().implementation();
  timer->loopGeneration_ = detail::loopGeneration();
  // The loop holds the timer weakly: the owner's reference decides how long it lives.
  std::weak_ptr<Timer> weak = timer;
  timer->id_ = loop.startTimer(interval, repeats, [weak, block = std::move(block)] {
    // Held for the call, so the block may drop the owner's reference to its own timer.
    const auto self = weak.lock();
    if (!self || !self->valid_) {
      return;
    }
    block();
    if (!self->repeats_) {
      self->valid_ = false;
    }
  });
  return timer;
}

void Timer::invalidate() {
  if (!valid_) {
    return;
  }
  valid_ = false;
  if (loopGeneration_ == detail::loopGeneration()) {
    RunLoop::main().implementation().stopTimer(id_);
  }
}

void Timer::setLeeway(double seconds) {
  leeway_ = seconds > 0.0 ? seconds : 0.0;
  if (valid_ && repeats_ && loopGeneration_ == detail::loopGeneration()) {
    RunLoop::main().implementation().setTimerLeeway(id_, leeway_);
  }
}

bool Timer::isValid() const {
  return valid_;
}

}  // namespace platform
