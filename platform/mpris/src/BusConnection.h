#pragma once

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "PlayerCache.h"

namespace platform::mpris {

// The D-Bus thread's session bus connection: made on that thread (so that no other thread ever
// waits for the bus), given up when the bus goes, and made again after a wait that doubles
// from `first` up to `last`. Says once when the bus cannot be reached or is lost, and when it
// is back.
class BusConnection {
 public:
  struct Handlers {
    // Installs what lives on a new connection (rules, the scan); may throw sdbus::Error.
    std::function<void(sdbus::IConnection&)> setUp;
    // Before the connection goes: releases what lives on it.
    std::function<void()> tearDown;
    // An attempt to connect failed.
    std::function<void()> failed;
    // Connected again after a loss or a failed first attempt.
    std::function<void()> back;
    // The connection was lost (after tearDown, with the connection gone).
    std::function<void()> lost;
  };

  BusConnection(Handlers handlers, std::chrono::milliseconds busTimeout,
                std::chrono::milliseconds first, std::chrono::milliseconds last,
                std::function<bool()> stopping);

  // The connection; none while there is no bus.
  sdbus::IConnection* get() { return connection_.get(); }
  // Connects, when there is no connection and the wait since the last attempt is over.
  void connectWhenDue();
  // The bus went (`reason` says how): everything on it goes; the next attempt after the wait.
  void lose(const std::string& reason);
  // How long until the next attempt, for a thread with no connection to wait.
  int msUntilNextAttempt() const;
  // At the end of the thread.
  void close();

 private:
  bool connect();

  Handlers handlers_;
  std::chrono::milliseconds busTimeout_;
  std::chrono::milliseconds first_;
  std::chrono::milliseconds last_;
  std::function<bool()> stopping_;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::chrono::milliseconds retryWait_;
  Clock::time_point nextAttempt_;
  bool everConnected_ = false;
  bool lossReported_ = false;
};

}  // namespace platform::mpris
