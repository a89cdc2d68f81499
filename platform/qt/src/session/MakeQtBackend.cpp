#include <cstdlib>
#include <optional>
#include <string>

#include "platform/qt/QtBackend.h"
#include "platform/ui/DesktopModule.h"
#include "session/QtPlatformChoice.h"
#include "session/QtUiBackend.h"

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xlib.h>

namespace platform::qt {

namespace {

// Qt ends the process when it can't reach its display; look first, so main() can fall back.
bool displayCanBeOpened(const std::optional<std::string>& chosen) {
  if (chosen && chosen->compare(0, 3, "xcb") != 0) {
    return true;  // another platform chosen on purpose (wayland, offscreen): Qt decides
  }
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return true;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !chosen && wayland && *wayland;
}

}  // namespace

std::unique_ptr<platform::ui::UiBackend> makeQtBackend(int& argc, char** argv) {
  chooseQtPlatform(argc, argv);
  if (!displayCanBeOpened(chosenQtPlatform(argc, argv))) {
    return nullptr;
  }
  return std::make_unique<QtUiBackend>(argc, argv);
}

}  // namespace platform::qt

// The module's entry point (platform/ui/DesktopModule.h): the backend first, since it makes the
// QApplication the event loop runs on.
extern "C" PLATFORM_API bool melobarMakeDesktopBackend(int* argc, char** argv,
                                                       platform::ui::DesktopBackend* made) {
  made->backend = platform::qt::makeQtBackend(*argc, argv);
  if (!made->backend) {
    return false;
  }
  made->eventLoop = platform::qt::makeQtEventLoop();
  return true;
}
