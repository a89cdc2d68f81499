#include "Audrix/Audrix.h"

#include <string_view>

#include "platform/ScriptLog.h"
#include "platform/ScriptService.h"

namespace {

// Keeps a query from starting the player: while it is not running the script does nothing.
constexpr std::string_view kScriptPrefix =
    "if application \"Audrix\" is running then tell application \"Audrix\" to ";

// Standard output unless the program chose otherwise (its status lines have it).
void writeErrorLine(const platform::ErrorInfo& error) {
  platform::writeScriptLogLine("error: " + error.description() + "\n");
}

}  // namespace

Audrix::Audrix() = default;

Audrix::~Audrix() = default;

platform::ObjectId Audrix::classObject() {
  // The class has no object of its own; this one static's address stands for it.
  static constexpr char kClassIdentity = 0;
  return &kClassIdentity;
}

std::optional<std::string> Audrix::executeAppleScriptWithString(const std::string& command) {
  try {
    std::string source;
    source.reserve(kScriptPrefix.size() + command.size());
    source.append(kScriptPrefix).append(command);

    const auto script = platform::AppleScript::fromSource(std::move(source));
    if (!script) {
      return std::nullopt;
    }
    std::optional<platform::ErrorInfo> error;
    auto descriptor = script->executeAndReturnError(&error);
    if (descriptor) {
      return std::move(descriptor->stringValue);
    }
    if (error) {
      writeErrorLine(*error);
    }
    return std::nullopt;
  } catch (...) {
    // Only allocation can fail here; the caller still gets the plain "no answer".
    return std::nullopt;
  }
}
