#pragma once

#include <sdbus-c++/IConnection.h>

#include <functional>
#include <vector>

#include "BusNews.h"
#include "BusParts.h"

namespace platform::mpris {

// What players announce without being asked: PropertiesChanged of the Player interface and
// Seeked, from every player, as news. Runs on the D-Bus thread.
class SignalSubscriptions {
 public:
  SignalSubscriptions(std::function<void(News)> publish, std::function<Clock::time_point()> now,
                      MessageGuard& guard);

  // Installs the match rules on `connection` (each waits for the bus daemon). Throws
  // sdbus::Error.
  void subscribe(sdbus::IConnection& connection);
  // Before the connection goes.
  void clear() { matches_.clear(); }

 private:
  std::function<void(News)> publish_;
  std::function<Clock::time_point()> now_;
  MessageGuard& guard_;
  std::vector<sdbus::Slot> matches_;
};

}  // namespace platform::mpris
