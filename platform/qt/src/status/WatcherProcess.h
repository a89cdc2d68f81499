#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <optional>
#include <string>

namespace platform::qt {

// The process name (/proc/PID/comm) of the program that owns `busName` on the connection's
// bus; none when the bus or the system can't tell (another PID namespace, a name without an
// owner). Hosts differ in what a click does, and say nothing about it on the bus.
std::optional<std::string> ownerProcessName(sdbus::IConnection& connection,
                                            const std::string& busName);

}  // namespace platform::qt
