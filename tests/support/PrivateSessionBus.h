#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ChildProcess.h"

// A session bus of the test's own: `dbus-daemon --session`-like, with a temporary configuration
// that lets every peer own and call every name, listening in a temporary folder. While it lives,
// DBUS_SESSION_BUS_ADDRESS of the test process points at it (the old value comes back after).
class PrivateSessionBus {
 public:
  PrivateSessionBus();
  ~PrivateSessionBus();
  PrivateSessionBus(const PrivateSessionBus&) = delete;
  PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

  const std::string& address() const { return address_; }
  bool ready() const { return !address_.empty(); }
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<std::string> previousAddress_;
  std::unique_ptr<ChildProcess> daemon_;
  std::string address_;
};
