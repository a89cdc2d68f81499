/*
 * Gets a desktop backend from a module by calling its entry point, which fills in a
 * DesktopBackend.
 */
#include "platform/ui/DesktopModule.h"

#include "platform/Module.h"

namespace platform::ui {

std::optional<DesktopBackend> loadDesktopBackend(const std::string& name, int& argc, char** argv,
                                                 std::string& error) {
  void* entry = moduleEntryPoint(name, desktopBackendEntryPointName, error);
  if (entry == nullptr) {
    return std::nullopt;
  }
  DesktopBackend made;
  // The order matters: the result is examined only after the entry point reports success, and a
  // backend without an event loop counts as failure too.
  if (!reinterpret_cast<DesktopBackendEntryPoint>(entry)(&argc, argv, &made) || !made.backend ||
      !made.eventLoop) {
    error = "no display could be opened";
    return std::nullopt;
  }
  return made;
}

}  // namespace platform::ui
