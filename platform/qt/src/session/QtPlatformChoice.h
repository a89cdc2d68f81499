#pragma once

#include <optional>
#include <string>

namespace platform::qt {

// The session's display variables, as the environment has them (none: unset).
struct SessionDisplays {
  std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> x11Display;      // DISPLAY
};

// The Qt platform plugin to choose for the session, or none to leave the choice to Qt. On a
// Wayland session that offers XWayland, X11: Wayland lets no client place its windows or see
// the pointer, so only there does the panel open under the item. A platform the user chose
// always wins.
std::optional<std::string> qtPlatformFor(const SessionDisplays& session);

// Whether Qt's X11 backing store should hand its pixels over by shared memory, given the
// user's QT_XCB_NO_MITSHM (none: unset). With shared memory, Qt makes a round trip to the X
// server (a sync) before each paint over what it handed over last, so that the server isn't
// reading while it writes: the panel's clock, repainted every second, waited on the server
// each time. Sent over the socket instead, a label's few pixels cost no wait. A choice the
// user made wins.
bool xcbSharedMemoryPaintsFor(const std::optional<std::string>& noMitShm);

// qtPlatformFor and xcbSharedMemoryPaintsFor the process's environment, applied
// (QT_QPA_PLATFORM, QT_XCB_NO_MITSHM) before Qt starts.
void chooseQtPlatform();

}  // namespace platform::qt
