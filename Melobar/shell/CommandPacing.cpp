#include "shell/CommandPacing.h"

#include <algorithm>
#include <utility>

CommandPacing::CommandPacing(Perform perform, double spacing)
    : perform_(std::move(perform)), spacing_(spacing) {}

void CommandPacing::togglePlay() {
  togglePending_ = !togglePending_;
  schedule();
}

void CommandPacing::skip(int direction) {
  skips_ = std::clamp(skips_ + (direction > 0 ? 1 : -1), -maxWaitingSkips, maxWaitingSkips);
  schedule();
}

void CommandPacing::schedule() {
  if (scheduled_ || idle()) {
    return;
  }
  scheduled_ = true;
  // Never inline, even when due: the commands of one burst, read together, meet first.
  const double due = lastPerformed_ + spacing_ - platform::RunLoop::main().now();
  timer_ = platform::Timer::scheduledTimer(
      std::max(0.0, due), [this] { performOne(); }, false);
}

void CommandPacing::performOne() {
  scheduled_ = false;
  if (idle()) {
    return;
  }
  if (togglePending_) {
    togglePending_ = false;
    perform_("togglePlay:");
  } else {
    const bool next = skips_ > 0;
    skips_ += next ? -1 : 1;
    perform_(next ? "goRight:" : "goLeft:");
  }
  // From the end of the command: a slow player spaces the commands out further.
  lastPerformed_ = platform::RunLoop::main().now();
  schedule();
}
