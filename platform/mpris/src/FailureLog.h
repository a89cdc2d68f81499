#pragma once

#include <map>
#include <set>
#include <string>

#include "BusErrors.h"

namespace platform::mpris {

// Which failures have been reported: one error line per player and kind of failure, until the
// player answers properly again.
class FailureLog {
 public:
  // True the first time this player fails this way since it last answered.
  bool firstOf(const std::string& busName, CallFailure kind) {
    return reported_[busName].insert(kind).second;
  }
  void answered(const std::string& busName) { reported_.erase(busName); }

 private:
  std::map<std::string, std::set<CallFailure>> reported_;
};

}  // namespace platform::mpris
