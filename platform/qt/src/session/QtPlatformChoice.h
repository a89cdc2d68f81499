#pragma once

#include <optional>
#include <string>

namespace platform::qt {

// The session's display variables, as the environment has them (none: unset).
struct SessionDisplays {
  std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM, or Qt's -platform argument
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> x11Display;      // DISPLAY
};

// The Qt platform plugin to choose for the session, or none to leave the choice to Qt. On a
// Wayland session that offers XWayland, X11: Wayland lets no client place its windows or see
// the pointer, so only there does the panel open under the item. On one without XWayland,
// Wayland (Qt 6.4 would try only X11 on GNOME, and fail). A platform the user chose always
// wins.
std::optional<std::string> qtPlatformFor(const SessionDisplays& session);

// The value of Qt's -platform option among the program's arguments (-platform NAME or
// -platform=NAME; the last one counts, as with Qt), or none.
std::optional<std::string> platformArgument(int argc, const char* const* argv);

// The platform the user chose: the -platform argument, else QT_QPA_PLATFORM; none if neither.
std::optional<std::string> chosenQtPlatform(int argc, const char* const* argv);

// Whether Qt's X11 backing store should hand its pixels over by shared memory, given the
// user's QT_XCB_NO_MITSHM (none: unset). With shared memory, Qt makes a round trip to the X
// server (a sync) before each paint over what it handed over last, so that the server isn't
// reading while it writes: the panel's clock, repainted every second, waited on the server
// each time. Sent over the socket instead, a label's few pixels cost no wait. A choice the
// user made wins.
bool xcbSharedMemoryPaintsFor(const std::optional<std::string>& noMitShm);

// qtPlatformFor the process's environment and arguments and xcbSharedMemoryPaintsFor the
// environment, applied (QT_QPA_PLATFORM, QT_XCB_NO_MITSHM) before Qt starts. -platform=NAME,
// which Qt itself does not read, is applied the same way.
void chooseQtPlatform(int argc, const char* const* argv);

}  // namespace platform::qt
