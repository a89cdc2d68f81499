#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

// One control line of an interface file, split but not yet checked against its kind.
struct InterfaceEntry {
  int line = 0;
  std::string kind;
  std::map<std::string, std::string> attributes;
};

struct InterfaceSyntaxError {
  int line = 0;
  std::string message;
};

struct ParsedInterface {
  std::vector<InterfaceEntry> entries;
  std::optional<InterfaceSyntaxError> error;
};

// Splits the text into entries (see InterfaceLoader.h for the format). Stops at the first
// syntax error.
ParsedInterface parseInterface(std::string_view text);

}  // namespace platform::ui
