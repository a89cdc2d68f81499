#include "platform/Module.h"

#include <dlfcn.h>

namespace platform {

std::filesystem::path moduleDirectory() {
  // Found from this library's own file, so programs anywhere (and tests) find the modules of
  // the platform they run with, in the build tree and installed.
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  const auto library = std::filesystem::canonical(info.dli_fname, error);
  if (error) {
    return {};
  }
  return library.parent_path() / MELOBAR_MODULE_FOLDER;
}

void* moduleEntryPoint(const std::string& name, const char* symbol, std::string& error) {
  const std::filesystem::path path = moduleDirectory() / (name + ".so");
  // Never unloaded: a toolkit or libcurl does not expect to be torn out of a running process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path.string() + ": " + (reason ? reason : "unknown error");
    return nullptr;
  }
  void* entry = dlsym(handle, symbol);
  if (entry == nullptr) {
    error = path.string() + " has no entry point " + symbol;
  }
  return entry;
}

}  // namespace platform
