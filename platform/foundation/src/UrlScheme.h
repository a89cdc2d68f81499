#pragma once

#include <string>
#include <variant>

#include "platform/UrlSession.h"

namespace platform {

enum class UrlScheme { Http, Https, File, Data };

// The scheme of an absolute address, when it is one the loader serves; otherwise the error the
// task fails with: BadUrl for text that is no absolute address, UnsupportedScheme for others.
std::variant<UrlScheme, UrlError> classifyUrl(const std::string& url);

}  // namespace platform
