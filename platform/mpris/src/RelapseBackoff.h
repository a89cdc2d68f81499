#pragma once

#include <chrono>
#include <map>
#include <string>

namespace platform::mpris {

// How long a player that stopped answering waits between probes. An overloaded player may
// answer a probe and then fall silent again: each time it does so within `relapse` of coming
// back it strikes once more, and the wait doubles, up to 2^(maxStrikes-1) intervals. A player
// that stays well for `relapse` starts again from one interval. The clock is passed in.
class RelapseBackoff {
 public:
  using Clock = std::chrono::steady_clock;

  struct Limits {
    std::chrono::milliseconds interval;
    std::chrono::milliseconds relapse;
    int maxStrikes;
  };

  explicit RelapseBackoff(Limits limits) : limits_(limits) {}

  // The player fell silent at `now`: the wait between its probes from now on.
  std::chrono::milliseconds stoppedAnswering(const std::string& busName, Clock::time_point now);
  void answeredAgain(const std::string& busName, Clock::time_point now);
  void forget(const std::string& busName) { strikes_.erase(busName); }

 private:
  struct Strikes {
    int count = 0;
    Clock::time_point recovered{};
    bool silent = false;
  };
  Limits limits_;
  std::map<std::string, Strikes> strikes_;
};

}  // namespace platform::mpris
