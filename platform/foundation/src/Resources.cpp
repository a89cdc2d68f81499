/*
 * Finds resource files, either in an override directory used as given or in a named folder under
 * the prefix of the running executable. Both settings are function-local statics behind one mutex,
 * so they are ready even when first used during static initialisation.
 */
#include "platform/Resources.h"

#include <mutex>
#include <system_error>

namespace platform {

namespace {

std::mutex& folderMutex() {
  static std::mutex mutex;
  return mutex;
}

std::filesystem::path& overrideDirectory() {
  static std::filesystem::path directory;
  return directory;
}

std::filesystem::path& namedFolder() {
  static std::filesystem::path folder;
  return folder;
}

// PREFIX/bin/program -> PREFIX: the same shape in the build tree and in an installed prefix.
std::filesystem::path executablePrefix() {
  // On Linux this link names the running program. Where it cannot be read the prefix stays empty
  // and only the override can supply a directory.
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || executable.empty()) {
    return {};
  }
  return executable.parent_path().parent_path();
}

}  // namespace

void setResourceFolder(std::filesystem::path folder) {
  std::lock_guard lock(folderMutex());
  namedFolder() = std::move(folder);
}

std::filesystem::path resourceDirectory() {
  static const std::filesystem::path prefix = executablePrefix();
  std::lock_guard lock(folderMutex());
  if (!overrideDirectory().empty()) {
    return overrideDirectory();
  }
  if (namedFolder().empty() || prefix.empty()) {
    return {};
  }
  // Prefix /opt/x and folder "share/y" give /opt/x/share/y; an absolute folder would replace the
  // prefix.
  return (prefix / namedFolder()).lexically_normal();
}

// An empty path removes the override.
void setResourceDirectory(std::filesystem::path directory) {
  std::lock_guard lock(folderMutex());
  overrideDirectory() = std::move(directory);
}

std::optional<std::filesystem::path> resourcePath(const std::string& fileName) {
  const std::filesystem::path directory = resourceDirectory();
  if (directory.empty() || fileName.empty()) {
    return std::nullopt;
  }
  std::filesystem::path path = directory / fileName;
  std::error_code error;
  // With an error_code, a file that is missing or cannot be examined yields false instead of an
  // exception.
  if (!std::filesystem::is_regular_file(path, error)) {
    return std::nullopt;
  }
  return path;
}

}  // namespace platform
