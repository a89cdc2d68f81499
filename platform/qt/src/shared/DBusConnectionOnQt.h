#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

namespace platform::qt {

// An sd-bus connection served by Qt's event loop on the main thread: its file descriptor is
// watched with socket notifiers and its time-outs with a timer, so D-Bus handlers run on the
// main thread like every other event and need no locks.
class DBusConnectionOnQt {
 public:
  // `broken` runs (from the loop, once) when the connection breaks: the bus went away.
  DBusConnectionOnQt(std::unique_ptr<sdbus::IConnection> connection,
                     std::function<void()> broken = {});
  ~DBusConnectionOnQt();

  sdbus::IConnection& connection() { return *connection_; }
  // Serves what is pending and re-arms the watches; call after sending anything.
  void process();

 private:
  void rearm();
  void breaks();

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  QTimer timeout_;
  bool processing_ = false;
  bool broken_ = false;
  std::function<void()> whenBroken_;
  QTimer tellBroken_;
};

}  // namespace platform::qt
