/*
 * Looks up a process's name in procfs, afresh on each call.
 */
#include "status/WatcherProcess.h"

#include <fstream>

namespace platform::qt {

std::optional<std::string> processName(uint32_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  // A failed open makes getline fail too, so needs no check.
  if (pid == 0 || !std::getline(comm, name)) {
    return std::nullopt;
  }
  return name;
}

}  // namespace platform::qt
