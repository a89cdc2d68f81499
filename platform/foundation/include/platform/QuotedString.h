#pragma once

#include <string>
#include <string_view>

#include "platform/Export.h"

namespace platform {

// `text` as one quoted line that is also a valid JSON string literal, quotes included:
// quotation marks and backslashes escaped, line feed, carriage return and tab as \n \r \t,
// the other control characters (and DEL) as \u00XX, U+0085, U+2028 and U+2029 escaped too
// (many viewers break lines at them), other well-formed UTF-8 passed through, and each byte
// that is no part of well-formed UTF-8 replaced by \uFFFD. So whatever a player reports, the
// line stays one line and readable as JSON.
PLATFORM_API std::string quotedString(std::string_view text);

}  // namespace platform
