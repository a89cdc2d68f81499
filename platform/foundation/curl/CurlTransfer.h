#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

#include "UrlResult.h"

namespace platform {

// One http or https transfer on a libcurl easy handle, set up with the session's limits: only
// http and https, also for redirects; the size cap both on Content-Length and on the bytes
// received; connect, total and low-speed time-outs. Used on the loader's worker only.
class CurlTransfer {
 public:
  CurlTransfer(const std::string& url, const UrlSession::Limits& limits);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // The easy handle, or null when it could not be set up (see setupError()).
  CURL* handle() const { return handle_; }
  const std::string& setupError() const { return setupError_; }

  // The outcome once libcurl reports the transfer done with `code`.
  UrlResult finish(CURLcode code);

 private:
  static std::size_t onData(char* data, std::size_t size, std::size_t count, void* self);
  UrlError errorFor(CURLcode code) const;

  CURL* handle_ = nullptr;
  Bytes body_;
  std::size_t maxBytes_;
  bool tooLarge_ = false;
  std::string setupError_;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace platform
