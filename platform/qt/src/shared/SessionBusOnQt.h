#pragma once

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "shared/DBusConnectionOnQt.h"

namespace platform::qt {

// The session bus for the desktop's own D-Bus work (the status item, the instance's commands),
// opened without ever waiting in the main thread: a worker makes the connection (the library
// waits for the bus's greeting without a limit, for ever on a bus that accepts and never
// answers) and hands it to Qt's loop. A connection that breaks is opened again, with back-off;
// those who watch are told of each connection and each loss.
class SessionBusOnQt final : public QObject {
 public:
  // How long the desktop waits at start for the bus's first answer before it goes on without
  // (the window of our own, commands later).
  static constexpr std::chrono::milliseconds firstAnswerBound{500};

  struct Watch {
    std::function<void(DBusConnectionOnQt&)> connected;  // also at once when connected now
    std::function<void()> lost;  // before the connection goes: drop what lives on it
  };

  SessionBusOnQt();
  ~SessionBusOnQt() override;

  DBusConnectionOnQt* connection() const { return connection_.get(); }
  // The first attempt found no bus at all (no address, nothing listening there); it is still
  // tried again now and then.
  bool unreachable() const { return unreachable_; }
  // Whether the first attempt has ended, either way.
  bool firstAttemptOver() const { return firstAttemptOver_; }
  // When firstAnswerBound runs out, measured from the start.
  std::chrono::steady_clock::time_point firstAnswerDeadline() const { return firstDeadline_; }

  // Call before the first widget shows once firstAnswerBound is over. Qt's accessibility
  // bridge asks the session bus for the accessibility bus at the first widget it shows, and
  // waits for the answer without a limit, in the main thread: on a bus that has not answered
  // by now, it is pointed at no bus at all. Accessibility is lost for this run, the program
  // is not.
  void firstAnswerOverdue();

  int watch(Watch watch);
  void unwatch(int id);
  // Runs after each attempt has ended (connected or not).
  void onAttemptOver(std::function<void()> over) { attemptOver_ = std::move(over); }

 private:
  struct Attempt;
  void open();
  void opened(std::unique_ptr<sdbus::IConnection> connection, bool unreachable);
  void lose();

  std::shared_ptr<Attempt> attempt_;
  std::unique_ptr<DBusConnectionOnQt> connection_;
  std::map<int, Watch> watches_;
  int nextWatch_ = 1;
  QTimer retry_;
  std::chrono::milliseconds backOff_{0};
  bool unreachable_ = false;
  bool firstAttemptOver_ = false;
  std::chrono::steady_clock::time_point firstDeadline_;
  std::function<void()> attemptOver_;
};

}  // namespace platform::qt
