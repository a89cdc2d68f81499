#include "status/WatcherProcess.h"

#include <chrono>
#include <fstream>

namespace platform::qt {

std::optional<std::string> ownerProcessName(sdbus::IConnection& connection,
                                            const std::string& busName) {
  uint32_t pid = 0;
  try {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // The bus itself answers: no wait on the owner, which may be busy reading our item.
    bus->callMethod("GetConnectionUnixProcessID")
        .onInterface("org.freedesktop.DBus")
        .withArguments(busName)
        .withTimeout(std::chrono::seconds(1))
        .storeResultsTo(pid);
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  if (pid == 0 || !std::getline(comm, name)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace platform::qt
