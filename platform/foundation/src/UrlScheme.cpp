/*
 * Sorts an address by the text before its first colon alone; what follows the colon is not
 * checked. UrlLoader asks once on the caller's thread, to learn whether http support must be
 * loaded, and again on its worker, to choose how to answer.
 */
#include "UrlScheme.h"

#include <cctype>

namespace platform {

namespace {

bool isSchemeCharacter(char c) {
  // The cast is needed because std::isalnum is undefined for negative values, which a char above
  // 0x7F can be.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

std::string lowerCase(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace

std::variant<UrlScheme, UrlError> classifyUrl(const std::string& url) {
  // RFC 3986: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then ":".
  const auto colon = url.find(':');
  if (url.empty() || colon == std::string::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(url.front()))) {
    return UrlError{UrlError::Code::BadUrl, "not an absolute address: \"" + url + "\""};
  }
  // Starts at 1 since the first character is already known to be a letter; "a b:c" fails at its
  // space.
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isSchemeCharacter(url[i])) {
      return UrlError{UrlError::Code::BadUrl, "not an absolute address: \"" + url + "\""};
    }
  }
  const std::string scheme = lowerCase(url.substr(0, colon));
  if (scheme == "http") {
    return UrlScheme::Http;
  }
  if (scheme == "https") {
    return UrlScheme::Https;
  }
  if (scheme == "file") {
    return UrlScheme::File;
  }
  if (scheme == "data") {
    return UrlScheme::Data;
  }
  return UrlError{UrlError::Code::UnsupportedScheme, "unsupported scheme \"" + scheme + "\""};
}

}  // namespace platform
