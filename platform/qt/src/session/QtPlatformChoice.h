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

// qtPlatformFor the process's environment, applied (QT_QPA_PLATFORM) before Qt starts.
void chooseQtPlatform();

}  // namespace platform::qt
