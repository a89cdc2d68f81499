#include "session/QtPlatformChoice.h"

#include <cstdlib>

namespace platform::qt {

namespace {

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
  if (given(session.waylandDisplay) && given(session.x11Display)) {
    return std::string("xcb");
  }
  return std::nullopt;
}

bool xcbSharedMemoryPaintsFor(const std::optional<std::string>& noMitShm) {
  // Qt asks only whether the variable is set: any value, even an empty one, is the user's.
  return noMitShm.has_value();
}

void chooseQtPlatform() {
  const auto platform = qtPlatformFor(
      {environment("QT_QPA_PLATFORM"), environment("WAYLAND_DISPLAY"), environment("DISPLAY")});
  if (platform) {
    ::setenv("QT_QPA_PLATFORM", platform->c_str(), 1);
  }
  if (!xcbSharedMemoryPaintsFor(environment("QT_XCB_NO_MITSHM"))) {
    ::setenv("QT_XCB_NO_MITSHM", "1", 0);
  }
}

}  // namespace platform::qt
