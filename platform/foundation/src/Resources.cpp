#include "platform/Resources.h"

#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::mutex& overrideMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& overrideDirectory() {
  static std::filesystem::path directory;
  return directory;
}

// bin/melobar -> share/melobar: the same shape in the build tree and in an installed prefix.
std::filesystem::path besideExecutable() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) {
    return {};
  }
  return (executable.parent_path() / ".." / MELOBAR_DATA_SUBDIR).lexically_normal();
}

}  // namespace

std::filesystem::path resourceDirectory() {
  {
    std::lock_guard lock(overrideMutex());
    if (!overrideDirectory().empty()) {
      return overrideDirectory();
    }
  }
  static const std::filesystem::path directory = besideExecutable();
  return directory;
}

void setResourceDirectory(std::filesystem::path directory) {
  std::lock_guard lock(overrideMutex());
  overrideDirectory() = std::move(directory);
}

std::optional<std::filesystem::path> resourcePath(const std::string& fileName) {
  const std::filesystem::path directory = resourceDirectory();
  if (directory.empty() || fileName.empty()) {
    return std::nullopt;
  }
  std::filesystem::path path = directory / fileName;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  return path;
}

}  // namespace platform
