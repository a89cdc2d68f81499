#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Export.h"

namespace platform {

// Error information of a failed script: an ordered key/value dictionary. Its text form is
// one line, e.g. {message = "Expected expression but found end of script."; number = -2741}
class PLATFORM_API ErrorInfo {
 public:
  using Value = std::variant<std::string, std::int64_t>;

  ErrorInfo& set(std::string key, Value value);
  const Value* find(const std::string& key) const;
  const std::vector<std::pair<std::string, Value>>& entries() const { return entries_; }
  // Strings are quoted, with backslash, quote and control characters escaped, so the text form
  // never spans more than one line.
  std::string description() const;

  static ErrorInfo withMessage(std::string message, std::int64_t number);

 private:
  std::vector<std::pair<std::string, Value>> entries_;
};

// The result of a script that ran: it may or may not have a text form.
struct Descriptor {
  std::optional<std::string> stringValue;
};

// What running a script gives: a descriptor, or no descriptor and (usually) error information.
struct ScriptOutcome {
  std::optional<Descriptor> descriptor;
  std::optional<ErrorInfo> error;

  static ScriptOutcome text(std::string value) { return {Descriptor{std::move(value)}, {}}; }
  static ScriptOutcome noText() { return {Descriptor{}, {}}; }
  static ScriptOutcome failure(ErrorInfo info) { return {std::nullopt, std::move(info)}; }
};

// Takes the complete text of a script and runs it. Implementations never throw.
class PLATFORM_API ScriptService {
 public:
  virtual ~ScriptService();
  virtual ScriptOutcome execute(const std::string& source) = 0;

  // Called, on the main thread, whenever the player behind this service announces a change of
  // its own (a new track, a change of state, the player appearing or vanishing). Services that
  // learn of no such changes ignore it. An empty handler removes it.
  virtual void setChangeHandler(std::function<void()> handler);

  // Calls `settled` once, on the main thread, when what the service learns by itself at its
  // start is in: for a service that finds its player first (over a bus), once the player found
  // has answered, or none was found, within a bound of its own. Services that find nothing by
  // themselves call it at once, inside this call.
  virtual void whenStartupSettled(std::function<void()> settled);
};

// The process-wide script service that AppleScript objects run through. Until one is set
// there is none, and no script object can be made.
PLATFORM_API void setScriptService(std::shared_ptr<ScriptService> service);
PLATFORM_API std::shared_ptr<ScriptService> scriptService();

// A script object, as the desktop platform's script class: made from source text, run once or
// more through the installed script service.
class PLATFORM_API AppleScript {
 public:
  // None when no script service is installed.
  static std::optional<AppleScript> fromSource(std::string source);

  // The result descriptor, or none with error information (if any) stored in `error`.
  std::optional<Descriptor> executeAndReturnError(std::optional<ErrorInfo>* error) const;

  const std::string& source() const { return source_; }

 private:
  AppleScript(std::string source, std::shared_ptr<ScriptService> service);
  std::string source_;
  std::shared_ptr<ScriptService> service_;
};

}  // namespace platform
