#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

namespace platform::qt {

// An sd-bus connection served by Qt's event loop on the main thread: its file descriptor is
// watched with socket notifiers and its time-outs with a timer, so D-Bus handlers run on the
// main thread like every other event and need no locks.
class DBusConnectionOnQt {
 public:
  // The session bus; none when there is none to reach.
  static std::unique_ptr<DBusConnectionOnQt> session();
  explicit DBusConnectionOnQt(std::unique_ptr<sdbus::IConnection> connection);
  ~DBusConnectionOnQt();

  sdbus::IConnection& connection() { return *connection_; }
  // Serves what is pending and re-arms the watches; call after sending anything.
  void process();

 private:
  void rearm();

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<QSocketNotifier> readNotifier_;
  std::unique_ptr<QSocketNotifier> writeNotifier_;
  QTimer timeout_;
  bool processing_ = false;
  bool broken_ = false;
};

}  // namespace platform::qt
