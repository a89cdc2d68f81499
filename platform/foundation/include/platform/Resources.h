#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Export.h"

namespace platform {

// Names the program's resource folder relative to the prefix its executable lives in:
// PREFIX/bin/program finds its resources in PREFIX/`folder`, in a build tree laid out like a
// prefix as much as when installed. The program says where its resources are; the platform
// knows no program's layout. An empty path names none.
PLATFORM_API void setResourceFolder(std::filesystem::path folder);
// The program's resource folder: an override when there is one, else the named folder beside
// the executable's bin/; empty when neither is set.
PLATFORM_API std::filesystem::path resourceDirectory();
// Overrides the folder (tests). An empty path restores the default.
PLATFORM_API void setResourceDirectory(std::filesystem::path directory);
// The path of a resource file when it exists.
PLATFORM_API std::optional<std::filesystem::path> resourcePath(const std::string& fileName);

}  // namespace platform
