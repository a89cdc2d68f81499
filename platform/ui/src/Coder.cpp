/*
 * Turns the text attributes of one interface entry into typed values. The lookup in string is the
 * base of number, flag and frame, which parse anew at each call and answer a missing or malformed
 * value with none, false or an empty rectangle, not with an error.
 */
#include "platform/ui/Coder.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace platform::ui {

namespace {

std::optional<double> parseNumber(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  double value = 0.0;
  const char* end = text.data() + text.size();
  auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The whole text must be used up, so "12px" is rejected, and isfinite drops "inf" and "nan",
  // which from_chars accepts.
  if (text.empty() || error != std::errc{} || ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

Coder::Coder(std::string kind, std::map<std::string, std::string> attributes)
    : kind_(std::move(kind)), attributes_(std::move(attributes)) {}

std::optional<std::string> Coder::string(const std::string& key) const {
  auto found = attributes_.find(key);
  if (found == attributes_.end()) {
    return std::nullopt;
  }
  return found->second;
}

std::optional<double> Coder::number(const std::string& key) const {
  auto text = string(key);
  return text ? parseNumber(*text) : std::nullopt;
}

bool Coder::flag(const std::string& key) const {
  auto text = string(key);
  return text && (*text == "true" || *text == "yes" || *text == "1");
}

std::optional<Rect> Coder::parseFrame(std::string_view text) {
  std::vector<double> values;
  std::size_t start = 0;
  // Stops at a fifth value, enough to make the size check fail: "1,2,3,4,5" gives none without
  // reading further. An empty part, as in "1,,3,4" or after a final comma, already fails as a
  // number.
  while (values.size() < 5) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    auto value = parseNumber(part);
    if (!value) {
      return std::nullopt;
    }
    values.push_back(*value);
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  if (values.size() != 4 || values[2] < 0.0 || values[3] < 0.0) {
    return std::nullopt;
  }
  return makeRect(values[0], values[1], values[2], values[3]);
}

Rect Coder::frame() const {
  auto text = string("frame");
  return text ? parseFrame(*text).value_or(Rect{}) : Rect{};
}

}  // namespace platform::ui
