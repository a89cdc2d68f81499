#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"

// A session bus of the test's own: `dbus-daemon --session`-like, with a temporary configuration
// that lets every peer own and call every name, listening on a fixed socket in a temporary
// folder. While it lives, DBUS_SESSION_BUS_ADDRESS of the test process points at it (the old
// value comes back after). stop() and start() end the daemon and start a new one at the same
// address, as when a desktop session's bus restarts.
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  bool ready() const { return !address_.empty(); }
  const std::string& folder() const { return folder_; }
  void stop();
  bool start();

 private:
  std::string folder_;
  std::optional<std::string> previousAddress_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};
