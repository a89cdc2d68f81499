/*
 * Turns a C string into the process's script service in two steps: a lookup that yields null for a
 * name it can't match, then an install reached only with a real service.
 */
#include "platform/ScriptServiceC.h"

#include <memory>
#include <string_view>

#include "platform/DemoPlayer.h"
#include "platform/OsascriptRunner.h"
#include "platform/ScriptService.h"

namespace {

constexpr std::string_view kOsascriptPrefix = "osascript:";

std::shared_ptr<platform::ScriptService> serviceFor(std::string_view name) {
  if (name == "demo") {
    return platform::makeDemoScriptService();
  }
  if (name == "osascript") {
    return std::make_shared<platform::OsascriptRunner>();
  }
  // The size test turns away a bare "osascript:", which would leave an empty program;
  // "osascript:foo" has 13 characters against 10, so foo is passed on.
  if (name.starts_with(kOsascriptPrefix) && name.size() > kOsascriptPrefix.size()) {
    return std::make_shared<platform::OsascriptRunner>(
        std::string(name.substr(kOsascriptPrefix.size())));
  }
  return nullptr;
}

}  // namespace

extern "C" int MelobarUseScriptService(const char* name) {
  if (name == nullptr) {
    return -1;
  }
  // Nothing may unwind into a C caller; an allocation failure leaves the old service in place.
  try {
    std::shared_ptr<platform::ScriptService> service = serviceFor(name);
    if (!service) {
      return -1;
    }
    platform::setScriptService(std::move(service));
    return 0;
  } catch (...) {
    return -1;
  }
}
