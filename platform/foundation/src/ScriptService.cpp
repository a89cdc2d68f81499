/*
 * Runs script sources through an installed service and hands back either a descriptor or an error
 * record. A script made by fromSource takes the service installed at that moment and shares its
 * ownership, so a later setScriptService does not change it. The installed pointer is exchanged
 * and copied under a mutex, but scripts execute outside it, so a slow one does not block the
 * others from getting the service.
 */
#include "platform/ScriptService.h"

#include <exception>
#include <mutex>

#include "platform/QuotedString.h"

namespace platform {

namespace {

// The generic error number of the script service, for failures without a number of their own.
constexpr std::int64_t kGenericScriptError = -2700;

// Accepts ASCII letters, digits and underscores, tested by range so that the locale has no
// influence. An empty key is not bare, as it would vanish from the description if left unquoted.
bool isBareKey(const std::string& key) {
  if (key.empty()) {
    return false;
  }
  for (const unsigned char c : key) {
    const bool word =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!word) {
      return false;
    }
  }
  return true;
}

std::mutex& serviceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<ScriptService>& installedService() {
  static std::shared_ptr<ScriptService> service;
  return service;
}

}  // namespace

// An existing key gets its new value in place, so keys stay unique and keep the order in which
// they were first set.
ErrorInfo& ErrorInfo::set(std::string key, Value value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return *this;
    }
  }
  entries_.emplace_back(std::move(key), std::move(value));
  return *this;
}

// The pointer leads into entries_, so it must not be kept across a later set, which may move the
// entries. Null means the key is absent.
const ErrorInfo::Value* ErrorInfo::find(const std::string& key) const {
  for (const auto& entry : entries_) {
    if (entry.first == key) {
      return &entry.second;
    }
  }
  return nullptr;
}

// withMessage("No", -1) is described as {message = "No"; number = -1}, and a record without
// entries as {}.
std::string ErrorInfo::description() const {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entries_) {
    if (!first) {
      out += "; ";
    }
    first = false;
    if (isBareKey(key)) {
      out += key;
    } else {
      out += quotedString(key);
    }
    out += " = ";
    if (const auto* text = std::get_if<std::string>(&value)) {
      out += quotedString(*text);
    } else {
      out += std::to_string(std::get<std::int64_t>(value));
    }
  }
  out += '}';
  return out;
}

ErrorInfo ErrorInfo::withMessage(std::string message, std::int64_t number) {
  ErrorInfo info;
  info.set("message", std::move(message));
  info.set("number", number);
  return info;
}

ScriptService::~ScriptService() = default;

void ScriptService::setChangeHandler(std::function<void()> /*handler*/) {}

// The default calls back before it returns; an empty function is ignored.
void ScriptService::whenStartupSettled(std::function<void()> settled) {
  if (settled) {
    settled();
  }
}

void setScriptService(std::shared_ptr<ScriptService> service) {
  std::shared_ptr<ScriptService> previous;
  {
    std::lock_guard lock(serviceMutex());
    previous = std::exchange(installedService(), std::move(service));
  }
  // The previous service is released outside the lock: its destructor may do real work.
}

// The caller gets its own share, which keeps the service alive even if another is installed
// meanwhile. It is null when none is installed.
std::shared_ptr<ScriptService> scriptService() {
  std::lock_guard lock(serviceMutex());
  return installedService();
}

AppleScript::AppleScript(std::string source, std::shared_ptr<ScriptService> service)
    : source_(std::move(source)), service_(std::move(service)) {}

std::optional<AppleScript> AppleScript::fromSource(std::string source) {
  auto service = scriptService();
  if (!service) {
    return std::nullopt;
  }
  return AppleScript(std::move(source), std::move(service));
}

// An outcome with neither descriptor nor error returns nothing and leaves *error as it was. A
// caller that wants to tell this from a failure has to pass in an empty optional. error itself may
// be null.
std::optional<Descriptor> AppleScript::executeAndReturnError(
    std::optional<ErrorInfo>* error) const {
  ScriptOutcome outcome;
  try {
    outcome = service_->execute(source_);
  } catch (const std::exception& e) {
    // Services promise not to throw; should one break that, the caller still gets a value.
    outcome = ScriptOutcome::failure(ErrorInfo::withMessage(e.what(), kGenericScriptError));
  } catch (...) {
    outcome = ScriptOutcome::failure(
        ErrorInfo::withMessage("The script service failed.", kGenericScriptError));
  }
  // A descriptor takes precedence: if an outcome carried both, the error would be dropped.
  if (outcome.descriptor) {
    return std::move(outcome.descriptor);
  }
  if (error != nullptr && outcome.error) {
    *error = std::move(outcome.error);
  }
  return std::nullopt;
}

}  // namespace platform
