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
// the pointer, so only there does the panel open under the item. A platform the user chose
// always wins.
std::optional<std::string> qtPlatformFor(const SessionDisplays& session);

// The value of Qt's -platform option among the program's arguments (-platform NAME or
// -platform=NAME; the last one counts, as with Qt), or none.
std::optional<std::string> platformArgument(int argc, const char* const* argv);

// The platform the user chose: the -platform argument, else QT_QPA_PLATFORM; none if neither.
std::optional<std::string> chosenQtPlatform(int argc, const char* const* argv);

// qtPlatformFor the process's environment and arguments, applied (QT_QPA_PLATFORM) before Qt
// starts. -platform=NAME, which Qt itself does not read, is applied the same way.
void chooseQtPlatform(int argc, const char* const* argv);

}  // namespace platform::qt
