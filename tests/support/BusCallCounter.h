#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "ChildProcess.h"

// Counts the method calls that reach one peer on a bus, as dbus-monitor sees them. A monitor
// lags behind the bus, so a count is taken with a marker: a Ping of the counter's own, on a
// numbered path, is sent to the peer, and the count stands once the monitor has shown it.
class BusCallCounter {
 public:
  // `peer` is the unique name the callers address (calls to a well-known name are not seen).
  BusCallCounter(const std::string& address, std::string peer);
  ~BusCallCounter();
  BusCallCounter(const BusCallCounter&) = delete;
  BusCallCounter& operator=(const BusCallCounter&) = delete;

  // The calls seen so far, the markers left out; -1 when the monitor missed a marker for
  // `within`. The first call also makes sure that the monitor had started.
  int settledCount(std::chrono::milliseconds within = std::chrono::seconds(10));

 private:
  void read();

  std::string peer_;
  ChildProcess monitor_;
  std::atomic<int> calls_{0};
  std::atomic<int> lastMarker_{0};
  int markersSent_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

// The unique name that owns `busName` on the current session bus; empty when none does.
std::string ownerOf(const std::string& busName);
