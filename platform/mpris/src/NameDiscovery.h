#pragma once

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BusParts.h"

namespace platform::mpris {

// Which players are on the bus: the names under org.mpris.MediaPlayer2 and their owners, from
// the start-up scan (ListNames, then GetNameOwner of each) and from NameOwnerChanged after it.
// Runs on the D-Bus thread.
class NameDiscovery {
 public:
  struct Handlers {
    // A name got a new owner (empty: none); `oldOwner` is the one it had.
    std::function<void(const std::string& name, const std::string& oldOwner,
                       const std::string& newOwner)>
        ownerChanged;
    // The start-up scan is over (every name it found told), or could not be made. Once a run.
    std::function<void()> startupEnded;
  };

  NameDiscovery(Handlers handlers, std::chrono::milliseconds busTimeout, MessageGuard& guard);

  // Follows the owners of the names on `connection`. Throws sdbus::Error.
  void follow(sdbus::IConnection& connection);
  // Lists the names already there; after follow(), so that a player that comes or goes during
  // the scan is not lost. Throws sdbus::Error.
  void scan(sdbus::IConnection& connection);
  // Before the connection goes.
  void stop();
  // The scan ends without names (no bus, or the bus went during it); only the first counts.
  void endStartup();

 private:
  Handlers handlers_;
  std::chrono::milliseconds busTimeout_;
  MessageGuard& guard_;
  std::vector<sdbus::Slot> matches_;
  std::unique_ptr<sdbus::IProxy> busProxy_;
  bool startupTold_ = false;
};

}  // namespace platform::mpris
