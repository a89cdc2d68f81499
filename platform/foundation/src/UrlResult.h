#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/UrlSession.h"

namespace platform {

// What one data task hands to its completion.
struct UrlResult {
  std::optional<Bytes> data;
  std::optional<UrlResponse> response;
  std::optional<UrlError> error;

  static UrlResult failure(UrlError::Code code, std::string message) {
    UrlResult result;
    result.error = UrlError{code, std::move(message)};
    return result;
  }
};

// "Image/PNG; charset=x" -> "image/png": the bare media type, lower case, without parameters.
std::string mimeTypeWithoutParameters(std::string_view contentType);

}  // namespace platform
