#pragma once

#include <filesystem>
#include <string>

#include "platform/Export.h"

namespace platform {

// The folder of the platform's modules: parts loaded only when they are used (the desktop
// backend, http transfers), kept in a folder beside the platform's libraries so that a process
// that never uses them never maps them or what they link.
PLATFORM_API std::filesystem::path moduleDirectory();

// The entry point `symbol` of module `name` (NAME.so in moduleDirectory()), loading the module
// on first use; it stays loaded for the rest of the process. Null, with `error` saying why,
// when the module or its entry point can't be found.
PLATFORM_API void* moduleEntryPoint(const std::string& name, const char* symbol,
                                    std::string& error);

}  // namespace platform
