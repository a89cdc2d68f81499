#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "UrlResult.h"

namespace platform {

// Decodes a data: address (RFC 2397) in the process: base64 or percent-encoded payload, the
// media type (default text/plain). Malformed addresses give BadUrl, payloads over maxBytes
// TooLarge.
UrlResult decodeDataUrl(const std::string& url, std::size_t maxBytes);

// The bytes of percent-encoded text; none for a broken escape.
std::optional<Bytes> percentDecode(std::string_view text);

}  // namespace platform
