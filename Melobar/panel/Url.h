#pragma once

#include <optional>
#include <string>
#include <string_view>

// An absolute address as the player reports it (http:, https:, file:, data: ...). Parsing
// rejects what no URL parser would take: an empty text, no scheme, spaces or other characters
// outside RFC 3986 (a '%' must start an escape).
class Url {
 public:
  static std::optional<Url> fromString(std::string_view text);

  const std::string& absoluteString() const { return text_; }

 private:
  explicit Url(std::string text) : text_(std::move(text)) {}
  std::string text_;
};
