#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "platform/DesktopNotifier.h"
#include "platform/Export.h"

namespace platform::bus {

// Desktop notifications through org.freedesktop.Notifications on the session bus. A thread of
// its own opens the connection and makes the calls, so show() returns at once; a notice given
// while a call is under way waits for it, and only the latest one waiting is sent. Each call
// names the id of the last one shown (replaces_id), so the server replaces it. When no server
// answers, `complaints` gets one line, once per run; later notices are tried again.
PLATFORM_API std::unique_ptr<DesktopNotifier> makeSessionNotifier(std::string applicationName,
                                                                  std::string desktopEntry,
                                                                  std::ostream& complaints);

}  // namespace platform::bus
