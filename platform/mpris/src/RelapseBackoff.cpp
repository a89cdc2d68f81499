/*
 * Keeps a strike count per bus name that sets the probe wait; the silent flag makes the two calls
 * alternate, so a repeated one changes no record.
 */
#include "RelapseBackoff.h"

#include <algorithm>

namespace platform::mpris {

std::chrono::milliseconds RelapseBackoff::stoppedAnswering(const std::string& busName,
                                                           Clock::time_point now) {
  Strikes& record = strikes_[busName];
  if (!record.silent) {
    const bool relapsed = record.count > 0 && now - record.recovered < limits_.relapse;
    record.count = relapsed ? std::min(record.count + 1, limits_.maxStrikes) : 1;
    record.silent = true;
  }
  // With an interval of 2 s, a third strike waits 2 s * (1 << 2) = 8 s.
  return limits_.interval * (1 << (record.count - 1));
}

void RelapseBackoff::answeredAgain(const std::string& busName, Clock::time_point now) {
  auto record = strikes_.find(busName);
  if (record == strikes_.end() || !record->second.silent)
    return;
  record->second.silent = false;
  record->second.recovered = now;
}

}  // namespace platform::mpris
