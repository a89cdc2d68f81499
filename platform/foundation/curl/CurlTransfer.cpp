#include "CurlTransfer.h"

#include <limits>

#include "CurlGlobal.h"

namespace platform {

namespace {

// Each setopt can fail (an option this libcurl lacks, no memory); the first failure is kept.
class OptionSetter {
 public:
  explicit OptionSetter(CURL* handle) : handle_(handle) {}

  template <typename Value>
  void set(CURLoption option, Value value) {
    if (code_ == CURLE_OK) {
      code_ = curl_easy_setopt(handle_, option, value);
    }
  }
  CURLcode code() const { return code_; }

 private:
  CURL* handle_;
  CURLcode code_ = CURLE_OK;
};

// libcurl reads negative limits as errors and 0 as "none"; a negative limit here means none too.
long nonNegative(long value) {
  return value < 0 ? 0 : value;
}

curl_off_t sizeLimit(std::size_t bytes) {
  constexpr auto kLargest = std::numeric_limits<curl_off_t>::max();
  return bytes > static_cast<std::uintmax_t>(kLargest) ? kLargest : static_cast<curl_off_t>(bytes);
}

}  // namespace

CurlTransfer::CurlTransfer(const std::string& url, const UrlSession::Limits& limits)
    : maxBytes_(limits.maxBodyBytes) {
  ensureCurlInitialised();
  handle_ = curl_easy_init();
  if (handle_ == nullptr) {
    setupError_ = "cannot create a transfer";
    return;
  }
  OptionSetter options(handle_);
  options.set(CURLOPT_URL, url.c_str());
  options.set(CURLOPT_PROTOCOLS_STR, "http,https");
  options.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  options.set(CURLOPT_FOLLOWLOCATION, 1L);
  // -1 would let libcurl follow redirects without end.
  options.set(CURLOPT_MAXREDIRS, nonNegative(limits.maxRedirects));
  // Refuses a declared Content-Length over the cap before the body comes; onData caps the rest.
  options.set(CURLOPT_MAXFILESIZE_LARGE, sizeLimit(limits.maxBodyBytes));
  options.set(CURLOPT_CONNECTTIMEOUT_MS, nonNegative(limits.connectTimeoutMs));
  options.set(CURLOPT_TIMEOUT_MS, nonNegative(limits.totalTimeoutMs));
  options.set(CURLOPT_LOW_SPEED_LIMIT, nonNegative(limits.lowSpeedBytesPerSec));
  options.set(CURLOPT_LOW_SPEED_TIME, nonNegative(limits.lowSpeedTimeSec));
  // The process has other threads: no signals for time-outs.
  options.set(CURLOPT_NOSIGNAL, 1L);
  // Cancelling during a name lookup must not wait for the resolver thread.
  options.set(CURLOPT_QUICK_EXIT, 1L);
  options.set(CURLOPT_USERAGENT, "Melobar");
  options.set(CURLOPT_ERRORBUFFER, errorBuffer_);
  options.set(CURLOPT_WRITEFUNCTION, &CurlTransfer::onData);
  options.set(CURLOPT_WRITEDATA, static_cast<void*>(this));
  options.set(CURLOPT_PRIVATE, static_cast<void*>(this));
  if (options.code() != CURLE_OK) {
    setupError_ = curl_easy_strerror(options.code());
    curl_easy_cleanup(handle_);
    handle_ = nullptr;
  }
}

CurlTransfer::~CurlTransfer() {
  if (handle_ != nullptr) {
    curl_easy_cleanup(handle_);
  }
}

std::size_t CurlTransfer::onData(char* data, std::size_t size, std::size_t count, void* self) {
  auto* transfer = static_cast<CurlTransfer*>(self);
  const std::size_t length = size * count;
  if (length > transfer->maxBytes_ - transfer->body_.size()) {
    transfer->tooLarge_ = true;
    return 0;  // any other count than `length` aborts the transfer
  }
  transfer->body_.insert(transfer->body_.end(), data, data + length);
  return length;
}

UrlResult CurlTransfer::finish(CURLcode code) {
  UrlResult result;
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  if (status != 0) {
    const char* finalUrl = nullptr;
    const char* contentType = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &finalUrl);
    curl_easy_getinfo(handle_, CURLINFO_CONTENT_TYPE, &contentType);
    result.response = UrlResponse{
        finalUrl != nullptr ? finalUrl : "", status,
        contentType != nullptr ? mimeTypeWithoutParameters(contentType) : std::string()};
  }
  if (code == CURLE_OK) {
    result.data = std::move(body_);
  } else {
    result.error = errorFor(code);
  }
  return result;
}

UrlError CurlTransfer::errorFor(CURLcode code) const {
  std::string message = errorBuffer_[0] != '\0' ? errorBuffer_ : curl_easy_strerror(code);
  UrlError::Code kind = UrlError::Code::Other;
  switch (code) {
    case CURLE_FILESIZE_EXCEEDED:
      kind = UrlError::Code::TooLarge;
      break;
    case CURLE_WRITE_ERROR:
      if (tooLarge_) {
        kind = UrlError::Code::TooLarge;
        message = "body over the size limit";
      }
      break;
    case CURLE_OPERATION_TIMEDOUT:
      kind = UrlError::Code::TimedOut;
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      kind = UrlError::Code::CannotConnect;
      break;
    // The first address is always http or https, so a refused protocol comes from a redirect.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
      kind = UrlError::Code::RedirectNotAllowed;
      break;
    case CURLE_URL_MALFORMAT:
      kind = UrlError::Code::BadUrl;
      break;
    default:
      break;
  }
  return UrlError{kind, std::move(message)};
}

}  // namespace platform
