/*
 * Gives the tests one Qt desktop per process and ways to run its events. The first call to
 * shared() builds the session and later calls return the same object, until the environment
 * registered below tears it down. The constructor puts a Qt event loop and backend into
 * process-wide slots, so teardown has to empty those slots before it deletes the session that
 * holds the display.
 */
#include "DesktopSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <memory>

#include "platform/Resources.h"
#include "platform/RunLoop.h"
#include "platform/qt/QtBackend.h"
#include "platform/ui/Backend.h"

namespace {

DesktopSession* current = nullptr;

// Ends the session after the last test, while the display is still there for Qt to leave.
class SessionEnvironment final : public ::testing::Environment {
 public:
  void TearDown() override { DesktopSession::tearDown(); }
};

// GoogleTest owns the environment from here on and deletes it itself. Running this during static
// initialisation registers it before the tests start.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new SessionEnvironment);

}  // namespace

DesktopSession::DesktopSession(platform::qt::QtUiBackend::Options options) {
  // Static because QApplication needs argc and argv to stay valid for as long as it lives.
  static int argc = 1;
  static char name[] = "melobar-qt-test";
  static char* argv[] = {name, nullptr};
  // Without a display backend_ stays null, so callers check display().ready() before they use
  // backend().
  if (!display_.ready()) {
    return;
  }
  // Qt picks its platform plugin when the application object is made, so this comes before the
  // backend.
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  platform::setResourceFolder(MELOBAR_DATA_SUBDIR);  // the program's icon, as the program names it
  auto backend = std::make_unique<platform::qt::QtUiBackend>(argc, argv, options);
  // Kept as a plain pointer because ownership moves to installUiBackend below.
  backend_ = backend.get();
  platform::RunLoop::main().install(platform::qt::makeQtEventLoop());
  platform::ui::installUiBackend(std::move(backend));
}

DesktopSession& DesktopSession::shared(platform::qt::QtUiBackend::Options options) {
  if (!current) {
    current = new DesktopSession(options);
  }
  return *current;
}

void DesktopSession::tearDown() {
  if (!current) {
    return;
  }
  // The run loop's Qt objects and the backend (with the QApplication) go before the display.
  platform::RunLoop::main().install(platform::makeSystemEventLoop());
  platform::ui::installUiBackend(nullptr);
  delete current;
  current = nullptr;
}

bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return condition();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves deleteLater() requests pending when no event loop is running, so they
    // are delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void pumpFor(std::chrono::milliseconds duration) {
  const auto deadline = std::chrono::steady_clock::now() + duration;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

bool xdotool(const std::string& arguments) {
  return runOnDisplay("xdotool " + arguments) == 0;
}
