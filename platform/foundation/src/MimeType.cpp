/*
 * Reduces a Content-Type value to its bare lower-case type: the text from the first ';' on is
 * dropped, then blanks at both ends, so " Text/HTML ; charset=utf-8" becomes "text/html".
 */
#include <cctype>

#include "UrlResult.h"

namespace platform {

std::string mimeTypeWithoutParameters(std::string_view contentType) {
  const auto end = contentType.find(';');
  // Without a ';' end is npos, and substr then keeps the whole value.
  std::string_view type = contentType.substr(0, end);
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.front()))) {
    type.remove_prefix(1);
  }
  while (!type.empty() && std::isspace(static_cast<unsigned char>(type.back()))) {
    type.remove_suffix(1);
  }
  std::string result;
  result.reserve(type.size());
  for (char c : type) {
    result.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return result;
}

}  // namespace platform
