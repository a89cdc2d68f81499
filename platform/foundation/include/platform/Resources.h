#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Export.h"

namespace platform {

// The program's resource folder: share/melobar beside the executable's bin/ folder, both in
// the build tree and in an installed prefix.
PLATFORM_API std::filesystem::path resourceDirectory();
// Overrides the folder (tests). An empty path restores the default.
PLATFORM_API void setResourceDirectory(std::filesystem::path directory);
// The path of a resource file when it exists.
PLATFORM_API std::optional<std::filesystem::path> resourcePath(const std::string& fileName);

}  // namespace platform
