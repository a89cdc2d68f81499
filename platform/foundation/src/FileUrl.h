#pragma once

#include <cstddef>
#include <string>

#include "UrlResult.h"

namespace platform {

// Reads the local regular file that a file: address names, at most maxBytes of it. Devices,
// pipes and folders are refused, so an address can neither block the loader nor stream for
// ever; other hosts than the local one give BadUrl.
UrlResult readFileUrl(const std::string& url, std::size_t maxBytes);

}  // namespace platform
