/*
 * Spaces out play/pause presses and skips, each kind in a lane of its own. A public call updates
 * its lane's waiting count, then either performs the command at once or arms that lane's one-shot
 * timer; each performed command arms it again while something still waits.
 */
#include "shell/CommandPacing.h"

#include <algorithm>
#include <utility>

CommandPacing::CommandPacing(Perform perform, double spacing)
    : perform_(std::move(perform)), spacing_(spacing) {}

void CommandPacing::togglePlay() {
  toggles_.waiting = toggles_.waiting == 0 ? 1 : 0;
  arrived(toggles_);
}

void CommandPacing::skip(int direction) {
  // At 4 a further next is dropped, while a previous brings the count to 3.
  skips_.waiting =
      std::clamp(skips_.waiting + (direction > 0 ? 1 : -1), -maxWaitingSkips, maxWaitingSkips);
  arrived(skips_);
}

void CommandPacing::arrived(Lane& lane) {
  if (!lane.scheduled && platform::RunLoop::main().now() >= lane.lastPerformed + spacing_) {
    performOne(lane);
  } else {
    schedule(lane);
  }
}

void CommandPacing::schedule(Lane& lane) {
  if (lane.scheduled || lane.waiting == 0) {
    return;
  }
  lane.scheduled = true;
  const double due = lane.lastPerformed + spacing_ - platform::RunLoop::main().now();
  lane.timer = platform::Timer::scheduledTimer(
      std::max(0.0, due),
      [this, &lane] {
        lane.scheduled = false;
        performOne(lane);
      },
      false);
}

void CommandPacing::performOne(Lane& lane) {
  // Two presses that cancelled out while the timer ran leave it nothing to perform.
  if (lane.waiting == 0) {
    return;
  }
  if (&lane == &toggles_) {
    lane.waiting = 0;
    perform_("togglePlay:");
  } else {
    const bool next = lane.waiting > 0;
    lane.waiting += next ? -1 : 1;
    perform_(next ? "goRight:" : "goLeft:");
  }
  // From the end of the command: a slow player spaces the commands out further.
  lane.lastPerformed = platform::RunLoop::main().now();
  schedule(lane);
}
