#pragma once

#include <cstddef>
#include <string>

#include "UrlResult.h"

namespace platform {

// Decodes a data: address (RFC 2397) in the process: base64 or percent-encoded payload, the
// media type (default text/plain). Malformed addresses give BadUrl, payloads over maxBytes
// TooLarge.
UrlResult decodeDataUrl(const std::string& url, std::size_t maxBytes);

}  // namespace platform
