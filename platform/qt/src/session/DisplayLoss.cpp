#include "session/DisplayLoss.h"

#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <atomic>
#include <cstdlib>

namespace platform::qt {

namespace {

constexpr char wentAwayLine[] = "melobar: the display went away\n";

std::atomic<bool> watching{false};
std::atomic<bool> exitPosted{false};
QtMessageHandler previousHandler = nullptr;

std::atomic_flag ending = ATOMIC_FLAG_INIT;

// Ends the process at once: only what was registered with at_quick_exit runs (the player
// programs' ends), nothing of Qt's, which would meet the dead connection. Qt's Wayland plugin
// notices a broken connection on its reading thread and on the main thread alike: the first to
// come ends the process, a second waits for that, since returning to Qt would abort.
[[noreturn]] void endForLostDisplay() {
  if (ending.test_and_set()) {
    for (;;) {
      ::pause();
    }
  }
  [[maybe_unused]] const ssize_t written =
      ::write(STDERR_FILENO, wentAwayLine, sizeof wentAwayLine - 1);
  std::quick_exit(EXIT_FAILURE);
}

// Qt's xcb plugin reports a broken connection so and then calls exit() from its event
// processing, whose exit handlers would destroy the QApplication inside it; its Wayland
// plugin reports it with qFatal, which aborts once the handler returns. The report is the
// only moment we get: the plugin reads the connection itself, so a watch of our own on its
// socket would see the hang-up only after the abort.
bool reportsLostConnection(const QString& message) {
  return message.startsWith(QLatin1String("The X11 connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection broke")) ||
         message.startsWith(QLatin1String("The Wayland connection experienced a fatal error"));
}

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (watching && reportsLostConnection(message)) {
    endForLostDisplay();
  }
  if (previousHandler) {
    previousHandler(type, context, message);
  }
}

}  // namespace

void watchForLostDisplay() {
  previousHandler = qInstallMessageHandler(filterMessages);
  watching = true;
}

void stopWatchingForLostDisplay() {
  watching = false;
  qInstallMessageHandler(previousHandler);
  previousHandler = nullptr;
}

void displayWentAway() {
  if (exitPosted.exchange(true)) {
    return;
  }
  auto* application = QCoreApplication::instance();
  if (application == nullptr) {
    endForLostDisplay();
  }
  QMetaObject::invokeMethod(
      application, [] { endForLostDisplay(); }, Qt::QueuedConnection);
}

}  // namespace platform::qt
