#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "PlayerCache.h"

namespace platform::mpris {

// When to ask a player that has not answered yet, or has fallen silent, whether it is alive:
// a GetAll after a first wait, then again every so often while it stays silent, until it
// answers (even with an error) or is gone. Pure bookkeeping for the D-Bus thread.
class ProbeSchedule {
 public:
  void add(const std::string& owner, Clock::time_point due, std::chrono::milliseconds every);
  // The probe's GetAll came back: a player that timed out is asked again later, one that
  // answered is left alone.
  void answered(const std::string& owner, bool timedOut, Clock::time_point now);
  void forget(const std::string& owner) { probes_.erase(owner); }
  void clear() { probes_.clear(); }
  bool has(const std::string& owner) const { return probes_.count(owner) != 0; }
  // The owners to ask now; each waits for its answer before it is due again.
  std::vector<std::string> takeDue(Clock::time_point now);
  // When the next probe is due; none when none is planned.
  std::optional<Clock::time_point> nextDue() const;

 private:
  struct Probe {
    Clock::time_point due;
    std::chrono::milliseconds every;
  };
  std::map<std::string, Probe> probes_;
};

}  // namespace platform::mpris
