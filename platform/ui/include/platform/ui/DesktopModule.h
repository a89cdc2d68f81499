#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Export.h"
#include "platform/RunLoop.h"
#include "platform/ui/Backend.h"

namespace platform::ui {

// A desktop backend and the main run loop on its toolkit, made together: the loop runs on the
// toolkit's application object, which the backend owns. Install the loop first, then the
// backend; uninstall the backend before main() returns.
struct DesktopBackend {
  std::unique_ptr<UiBackend> backend;
  std::unique_ptr<EventLoopImplementation> eventLoop;
};

// The one entry point of a desktop backend module: fills `made` and returns true, or returns
// false when no display can be opened. `argc` must outlive the backend (toolkits keep it).
using DesktopBackendEntryPoint = bool (*)(int* argc, char** argv, DesktopBackend* made);
inline constexpr const char* desktopBackendEntryPointName = "melobarMakeDesktopBackend";

// Loads desktop backend module `name` (platform::moduleDirectory()) and makes its backend.
// None, with `error` saying why, when the module is missing or no display can be opened; a
// process that never calls this never maps the toolkit.
PLATFORM_API std::optional<DesktopBackend> loadDesktopBackend(const std::string& name, int& argc,
                                                              char** argv, std::string& error);

}  // namespace platform::ui
