#include "DecimalNumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace audrix_internal {

namespace {

// The longest fixed form of a double: 309 integer digits for DBL_MAX, or "0." and 1074
// fraction digits for the smallest subnormal, plus the sign.
constexpr std::size_t kLongestFixedForm = 1100;

}  // namespace

std::optional<double> parseDecimalNumber(std::string_view text) {
  // from_chars never consults the locale and skips no blanks.
  double value = 0.0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::general);
  if (text.empty() || error != std::errc{} || stop != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::string formatDecimalNumber(double value) {
  std::array<char, kLongestFixedForm> buffer{};
  const auto [stop, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                           value + 0.0, std::chars_format::fixed);
  if (error != std::errc{}) {
    return "0.0";  // not reached for finite values: the buffer holds the longest fixed form
  }
  std::string text(buffer.data(), stop);
  if (text.find('.') == std::string::npos) {
    text += ".0";
  }
  return text;
}

}  // namespace audrix_internal
