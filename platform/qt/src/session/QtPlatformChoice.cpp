/*
 * Settles Qt's platform plugin through environment variables that Qt reads as it starts, so this
 * has to run before the QApplication is made. An explicit choice, the argument before the
 * variable, is written back unchanged. Only without one do the session's display variables decide,
 * and they may leave it to Qt.
 */
#include "session/QtPlatformChoice.h"

#include <cstdlib>
#include <string_view>

namespace platform::qt {

namespace {

// Empty counts as unset: with WAYLAND_DISPLAY set and DISPLAY="", the result is wayland, not xcb.
bool given(const std::optional<std::string>& value) {
  return value && !value->empty();
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> qtPlatformFor(const SessionDisplays& session) {
  if (given(session.qtPlatform)) {
    return std::nullopt;
  }
  if (given(session.waylandDisplay)) {
    // Without XWayland, Wayland itself, also where Qt would try only X11 (GNOME).
    return std::string(given(session.x11Display) ? "xcb" : "wayland");
  }
  return std::nullopt;
}

std::optional<std::string> platformArgument(int argc, const char* const* argv) {
  constexpr std::string_view option = "-platform";
  std::optional<std::string> found;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A trailing -platform without a name fails this test and the next, so an earlier value
    // stands; -platformtheme fails both too, as "theme" doesn't start with "=".
    if (argument == option && i + 1 < argc) {
      found = argv[++i];
    } else if (argument.starts_with(option) && argument.substr(option.size()).starts_with("=")) {
      found = std::string(argument.substr(option.size() + 1));
    }
  }
  return found;
}

bool xcbSharedMemoryPaintsFor(const std::optional<std::string>& noMitShm) {
  // Qt asks only whether the variable is set: any value, even an empty one, is the user's.
  return noMitShm.has_value();
}

std::optional<std::string> chosenQtPlatform(int argc, const char* const* argv) {
  auto argument = platformArgument(argc, argv);
  if (given(argument)) {
    return argument;
  }
  auto variable = environment("QT_QPA_PLATFORM");
  return given(variable) ? variable : std::nullopt;
}

void chooseQtPlatform(int argc, const char* const* argv) {
  const auto chosen = chosenQtPlatform(argc, argv);
  const auto platform =
      chosen
          ? chosen
          : qtPlatformFor({std::nullopt, environment("WAYLAND_DISPLAY"), environment("DISPLAY")});
  // Overwrites, so that -platform=wayland beats an inherited QT_QPA_PLATFORM=xcb.
  if (platform) {
    ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
  }
  if (!xcbSharedMemoryPaintsFor(environment("QT_XCB_NO_MITSHM"))) {
    ::setenv("QT_XCB_NO_MITSHM", "1", 0);
  }
}

}  // namespace platform::qt
