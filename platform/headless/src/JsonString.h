#pragma once

#include <string>
#include <string_view>

namespace platform::headless {

// `text` as a JSON string literal, quotes included: quotation marks and backslashes escaped,
// control characters (below U+0020) as \u00XX, well-formed UTF-8 passed through, and each
// byte that is no part of well-formed UTF-8 replaced by \ufffd, so that the line stays valid
// JSON whatever the player reported.
std::string jsonString(std::string_view text);

}  // namespace platform::headless
