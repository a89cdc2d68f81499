#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::qt {

// The process name (/proc/PID/comm) of a process, as the bus tells the owner of a name
// (GetConnectionUnixProcessID); none when the system can't tell (another PID namespace, a
// process gone). Hosts differ in what a click does, and say nothing about it on the bus.
std::optional<std::string> processName(uint32_t pid);

}  // namespace platform::qt
