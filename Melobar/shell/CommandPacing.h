#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string_view>

#include "platform/RunLoop.h"

// The player commands that come from other processes (melobar --play-pause and its kin, a
// bar's click handler), paced: each one blocks the main loop while the player answers, so a
// flood of them must neither queue up behind the player nor keep the loop from its own work.
// Commands are only noted when they come in; the main loop performs them at most one per
// `spacing` seconds. Play/pause presses that wait together cancel out in pairs (an even number
// is none); skips add up, each direction against the other, to at most a few waiting.
class CommandPacing {
 public:
  // Performs a panel action by its message name ("togglePlay:", "goRight:", "goLeft:").
  using Perform = std::function<void(std::string_view action)>;

  static constexpr double defaultSpacing = 0.25;
  static constexpr int maxWaitingSkips = 4;

  explicit CommandPacing(Perform perform, double spacing = defaultSpacing);

  void togglePlay();
  void skip(int direction);  // +1 the next track, -1 the previous one

  bool idle() const { return !togglePending_ && skips_ == 0; }

 private:
  void schedule();
  void performOne();

  Perform perform_;
  double spacing_;
  bool togglePending_ = false;
  int skips_ = 0;
  bool scheduled_ = false;
  double lastPerformed_ = -std::numeric_limits<double>::infinity();
  std::shared_ptr<platform::Timer> timer_;
};
