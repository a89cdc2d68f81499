/*
 * Writes text as a double-quoted literal on a single line. Quotes, backslashes, ASCII control
 * characters and the Unicode line breaks are escaped, other well-formed UTF-8 is copied, and a
 * byte that starts no valid sequence is replaced by an escape, so malformed input still gives
 * well-formed output.
 */
#include "platform/QuotedString.h"

#include <cstdint>

namespace platform {

namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none
// (RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  // These bounds apply to the second byte only, and some leads narrow them: E0 and F0 raise the
  // lower one to shut out overlong forms, ED lowers the upper one to shut out surrogates, and F4
  // lowers it to stop at U+10FFFF.
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  // The size is tested first, so a sequence cut off by the end of the text is not read past it.
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

}  // namespace

std::string quotedString(std::string_view text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c == '\n' || c == '\r' || c == '\t') {
      out += c == '\n' ? "\\n" : c == '\r' ? "\\r" : "\\t";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 0x0F];
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t length = utf8SequenceLength(text.substr(i)); length > 0) {
      const std::string_view sequence = text.substr(i, length);
      if (sequence == "\u0085" || sequence == "\u2028" || sequence == "\u2029") {
        out += sequence == "\u0085" ? "\\u0085" : sequence == "\u2028" ? "\\u2028" : "\\u2029";
      } else {
        out.append(sequence);
      }
      i += length;
    } else {
      // Only one byte is skipped, so reading resumes at the very next one: the bytes E2 82 41 give
      // two replacements and then an A.
      out += "\\uFFFD";
      ++i;
    }
  }
  out += '"';
  return out;
}

}  // namespace platform
