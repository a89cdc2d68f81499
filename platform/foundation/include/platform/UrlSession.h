#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace platform {

using Bytes = std::vector<std::uint8_t>;

struct UrlResponse {
  std::string url;       // the final address, after redirects
  long statusCode = 0;   // HTTP status; 0 for file: and data: addresses
  std::string mimeType;  // Content-Type without parameters, when known
};

struct UrlError {
  enum class Code { UnsupportedScheme, BadUrl, CannotConnect, TimedOut, TooLarge, Cancelled,
                    FileNotFound, RedirectNotAllowed, Other };
  Code code = Code::Other;
  std::string message;
};

// The shared URL loader. A data task starts at once; its completion runs exactly once, on a
// worker thread of the loader (never the main thread), with optional data, response and error.
// Schemes: http, https, file, and data: (decoded in the process). Redirects are followed only to
// http and https. Bodies over the size cap and transfers over the time limits fail.
class PLATFORM_API UrlSession {
 public:
  using Completion = std::function<void(std::optional<Bytes> data,
                                        std::optional<UrlResponse> response,
                                        std::optional<UrlError> error)>;

  struct Limits {
    std::size_t maxBodyBytes = 32u * 1024u * 1024u;
    long connectTimeoutMs = 5000;
    long totalTimeoutMs = 30000;
    long lowSpeedBytesPerSec = 64;  // slower than this for lowSpeedTimeSec seconds fails
    long lowSpeedTimeSec = 10;
    int maxRedirects = 5;
  };

  static UrlSession& shared();

  explicit UrlSession(Limits limits);
  UrlSession();
  ~UrlSession();  // as shutdown()
  UrlSession(const UrlSession&) = delete;
  UrlSession& operator=(const UrlSession&) = delete;

  void dataTask(const std::string& url, Completion completion);

  // Cancels pending transfers (their completions run with a Cancelled error, on a worker) and
  // joins the workers. Never waits for a transfer to finish. Later tasks fail with Cancelled.
  void shutdown();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
