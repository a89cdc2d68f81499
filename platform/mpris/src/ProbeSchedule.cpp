#include "ProbeSchedule.h"

#include <algorithm>

namespace platform::mpris {

void ProbeSchedule::add(const std::string& owner, Clock::time_point due,
                        std::chrono::milliseconds every) {
  probes_[owner] = Probe{due, every};
}

void ProbeSchedule::answered(const std::string& owner, bool timedOut, Clock::time_point now) {
  const auto probe = probes_.find(owner);
  if (probe == probes_.end())
    return;
  // A silent player is asked again; one that answered, even with an error, is alive.
  if (timedOut) {
    probe->second.due = now + probe->second.every;
  } else {
    probes_.erase(probe);
  }
}

std::vector<std::string> ProbeSchedule::takeDue(Clock::time_point now) {
  std::vector<std::string> due;
  for (auto& [owner, probe] : probes_) {
    if (probe.due > now)
      continue;
    // Until its answer (or time-out) sets the next one.
    probe.due = Clock::time_point::max();
    due.push_back(owner);
  }
  return due;
}

std::optional<Clock::time_point> ProbeSchedule::nextDue() const {
  auto next = Clock::time_point::max();
  for (const auto& [owner, probe] : probes_) next = std::min(next, probe.due);
  if (next == Clock::time_point::max())
    return std::nullopt;
  return next;
}

}  // namespace platform::mpris
