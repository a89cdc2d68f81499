/*
 * Lets C code choose the process-wide script service by a short text. The result is 0 once the
 * service is installed and -1 for a null or unknown text or an exception while it is being made,
 * in which case the earlier service stays.
 */
#include "platform/ScriptServiceC.h"

#include <memory>
#include <string_view>

#include "platform/DemoPlayer.h"
#include "platform/OsascriptRunner.h"
#include "platform/ScriptService.h"

namespace {

constexpr std::string_view kOsascriptPrefix = "osascript:";

// "osascript:" followed by more text passes that text to the runner; the prefix alone gives null,
// as an unknown text does.
std::shared_ptr<platform::ScriptService> serviceFor(std::string_view spec) {
  if (spec == "demo") {
    return platform::makeDemoScriptService();
  }
  if (spec == "osascript") {
    return std::make_shared<platform::OsascriptRunner>();
  }
  if (spec.starts_with(kOsascriptPrefix) && spec.size() > kOsascriptPrefix.size()) {
    return std::make_shared<platform::OsascriptRunner>(
        std::string(spec.substr(kOsascriptPrefix.size())));
  }
  return nullptr;
}

}  // namespace

extern "C" int MelobarUseScriptService(const char* spec) {
  if (spec == nullptr) {
    return -1;
  }
  // Nothing may unwind into a C caller; an allocation failure leaves the old service in place.
  try {
    std::shared_ptr<platform::ScriptService> service = serviceFor(spec);
    if (!service) {
      return -1;
    }
    platform::setScriptService(std::move(service));
    return 0;
  } catch (...) {
    return -1;
  }
}
