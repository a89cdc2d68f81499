#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "UrlResult.h"

namespace platform {

// The http and https transfers of the URL loader. They are libcurl's, in a module of their own
// (platform/foundation/curl) that the loader loads with the first such address, so a process
// that loads only file: and data: addresses never maps libcurl and its TLS libraries. Driven
// from the loader's worker only, but for wake().
class HttpTransfers {
 public:
  using Id = std::uint64_t;
  struct Finished {
    Id id;
    UrlResult result;
  };

  virtual ~HttpTransfers() = default;

  // Starts a transfer of `url`; the reason when it cannot start.
  virtual std::optional<std::string> start(Id id, const std::string& url,
                                           const UrlSession::Limits& limits) = 0;
  // Drops a transfer without an outcome: its connection closes at once.
  virtual void cancel(Id id) = 0;
  // Moves every transfer on; the ones that have ended, with their outcome. When libcurl itself
  // fails, every transfer under way ends with an error that names the failing call.
  virtual std::vector<Finished> perform() = 0;
  // Waits for network activity or wake(), at most `timeout`. False when the wait itself failed:
  // the transfers under way then end with that error at the next perform().
  virtual bool wait(std::chrono::milliseconds timeout) = 0;
  // Ends a wait() early; safe from any thread.
  virtual void wake() = 0;
};

// The module's one entry point: a new set of transfers, or null when libcurl can't be set up.
using HttpTransfersEntryPoint = HttpTransfers* (*)();
inline constexpr const char* httpTransfersModuleName = "melobar-curl";
inline constexpr const char* httpTransfersEntryPointName = "melobarMakeHttpTransfers";

}  // namespace platform
