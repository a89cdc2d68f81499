#pragma once

#include <optional>
#include <string>

#include "InterfaceParser.h"

namespace platform::ui {

// Checks an entry's kind and attributes against what that kind takes: the keys it knows and
// the form of each value. Returns the first problem, in words, or none.
std::optional<std::string> checkEntry(const InterfaceEntry& entry);

// Whether the kind's controls can send an action.
bool kindSendsActions(const std::string& kind);

}  // namespace platform::ui
