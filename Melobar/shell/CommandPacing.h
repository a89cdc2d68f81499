#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/RunLoop.h"

// The player commands that come from other processes (melobar --play-pause and its kin, a
// bar's click handler), paced: each one costs the main loop a refresh that reads the player
// again, so a flood of them must neither queue up behind the player nor keep the loop from its
// own work. A command of a kind (play/pause, or a skip) that comes when none of its kind has
// for `spacing` seconds is performed at once. Later ones are only noted, and the main loop
// performs them at most one per `spacing` seconds: play/pause presses that wait together cancel
// out in pairs (an even number is none); skips add up, each direction against the other, to at
// most a few waiting.
class CommandPacing {
 public:
  // Performs a panel action by its message name ("togglePlay:", "goRight:", "goLeft:").
  using Perform = std::function<void(std::string_view action)>;

  static constexpr double defaultSpacing = 0.25;
  static constexpr int maxWaitingSkips = 4;

  explicit CommandPacing(Perform perform, double spacing = defaultSpacing);

  void togglePlay();
  void skip(int direction);  // +1 the next track, -1 the previous one

  bool idle() const { return toggles_.waiting == 0 && skips_.waiting == 0; }

 private:
  struct Lane {
    int waiting = 0;  // toggles: 0 or 1; skips: the net count, + next, - previous
    double lastPerformed = -std::numeric_limits<double>::infinity();
    std::shared_ptr<platform::Timer> timer;
    bool scheduled = false;
  };
  void arrived(Lane& lane);
  void schedule(Lane& lane);
  void performOne(Lane& lane);

  Perform perform_;
  double spacing_;
  Lane toggles_;
  Lane skips_;
};
