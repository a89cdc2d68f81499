#include "platform/bus/BusCommands.h"

namespace platform::bus {

std::string objectPathOf(const std::string& busName) {
  std::string path = "/" + busName;
  for (char& c : path) {
    if (c == '.') {
      c = '/';
    } else if (c == '-') {
      c = '_';  // allowed in bus names, not in object paths
    }
  }
  return path;
}

}  // namespace platform::bus
