/*
 * Validates an address in one pass, scheme first, and keeps the text as given: escapes are
 * checked, not decoded.
 */
#include "panel/Url.h"

#include <cstring>

namespace {

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// Unreserved, reserved (gen-delims and sub-delims) characters of RFC 3986.
bool isUrlCharacter(char c) {
  // strchr also matches the terminating zero, so a NUL character is ruled out first.
  return isAlpha(c) || isDigit(c) || (c != '\0' && std::strchr("-._~:/?#[]@!$&'()*+,;=", c));
}

}  // namespace

std::optional<Url> Url::fromString(std::string_view text) {
  const std::size_t colon = text.find(':');
  // Empty text has no colon, so text[0] is read only when it exists.
  if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) {
    return std::nullopt;
  }
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
      return std::nullopt;
    }
  }
  for (std::size_t i = colon + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // In "a:%4", i + 2 is 4, the size, so it is rejected before reading past the end.
      if (i + 2 >= text.size() || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])) {
        return std::nullopt;
      }
      i += 2;
    } else if (!isUrlCharacter(c)) {
      return std::nullopt;
    }
  }
  return Url(std::string(text));
}
