// The http transfers module: every transfer on one libcurl multi handle, driven by the URL
// loader's worker (HttpTransfers.h).

#include <curl/curl.h>

#include <exception>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CurlGlobal.h"
#include "CurlTransfer.h"
#include "HttpTransfers.h"
#include "platform/Export.h"

namespace platform {

namespace {

// Owns the multi handle and the transfers on it, keyed by easy handle because that is what
// libcurl's messages name. An easy handle is taken off the multi handle before its transfer is
// destroyed.
class CurlTransfers final : public HttpTransfers {
 public:
  explicit CurlTransfers(CURLM* multi) : multi_(multi) {}
  ~CurlTransfers() override {
    for (const auto& [handle, transfer] : transfers_) {
      curl_multi_remove_handle(multi_, handle);
    }
    transfers_.clear();
    curl_multi_cleanup(multi_);
  }
  CurlTransfers(const CurlTransfers&) = delete;
  CurlTransfers& operator=(const CurlTransfers&) = delete;

  std::optional<std::string> start(Id id, const std::string& url,
                                   const UrlSession::Limits& limits) override {
    auto curl = std::make_unique<CurlTransfer>(url, limits);
    if (curl->handle() == nullptr) {
      return curl->setupError();
    }
    if (curl_multi_add_handle(multi_, curl->handle()) != CURLM_OK) {
      return "cannot start the transfer";
    }
    // Read before the move below empties the pointer.
    CURL* const handle = curl->handle();
    transfers_.emplace(handle, Running{id, std::move(curl)});
    return std::nullopt;
  }

  // Looks through the map, as it is not keyed by id. A cancelled transfer yields no Finished
  // entry, and an unknown id changes nothing.
  void cancel(Id id) override {
    for (auto running = transfers_.begin(); running != transfers_.end(); ++running) {
      if (running->second.id == id) {
        curl_multi_remove_handle(multi_, running->first);
        transfers_.erase(running);
        return;
      }
    }
  }

  std::vector<Finished> perform() override {
    std::vector<Finished> finished;
    if (!failure_.empty()) {
      // The exchange clears the text, so transfers started later are not ended by an old failure.
      endEveryTransfer(std::exchange(failure_, {}), finished);
      return finished;
    }
    int running = 0;
    const CURLMcode performed = curl_multi_perform(multi_, &running);
    int left = 0;
    // Drained even if the call above failed, so transfers that did complete keep their own result.
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      // The message dies with curl_multi_remove_handle: copy what it says first.
      CURL* const handle = message->easy_handle;
      const CURLcode code = message->data.result;
      const auto found = transfers_.find(handle);
      curl_multi_remove_handle(multi_, handle);
      if (found == transfers_.end()) {
        continue;
      }
      // Keeps the easy handle alive past the erase, since finish() still queries it.
      Running transfer = std::move(found->second);
      transfers_.erase(found);
      UrlResult result;
      // An exception here costs one transfer its result; the others are still reported.
      try {
        result = transfer.curl->finish(code);
      } catch (const std::exception& exception) {
        result = UrlResult::failure(UrlError::Code::Other, exception.what());
      }
      finished.push_back(Finished{transfer.id, std::move(result)});
    }
    if (performed != CURLM_OK) {
      endEveryTransfer(failureText("curl_multi_perform", performed), finished);
    }
    return finished;
  }

  bool wait(std::chrono::milliseconds timeout) override {
    const CURLMcode polled =
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout.count()), nullptr);
    if (polled != CURLM_OK) {
      // Kept for the next perform(), which ends the transfers with it.
      failure_ = failureText("curl_multi_poll", polled);
      return false;
    }
    return true;
  }

  // Makes a poll under way return early, or the next one if none is; libcurl allows this call from
  // another thread.
  void wake() override { curl_multi_wakeup(multi_); }

 private:
  struct Running {
    Id id;
    std::unique_ptr<CurlTransfer> curl;
  };

  static std::string failureText(const char* call, CURLMcode code) {
    return std::string(call) + ": " + curl_multi_strerror(code);
  }

  // The multi handle can no longer be trusted to finish them: each one ends now, with the reason.
  void endEveryTransfer(const std::string& message, std::vector<Finished>& finished) {
    for (auto& [handle, transfer] : transfers_) {
      curl_multi_remove_handle(multi_, handle);
      finished.push_back(Finished{transfer.id, UrlResult::failure(UrlError::Code::Other, message)});
    }
    transfers_.clear();
  }

  CURLM* const multi_;
  std::map<CURL*, Running> transfers_;
  std::string failure_;  // of the last wait, for the transfers under way then
};

}  // namespace

}  // namespace platform

// The caller owns the result. Failure is reported as null, so no exception crosses the C
// interface.
extern "C" PLATFORM_API platform::HttpTransfers* melobarMakeHttpTransfers() {
  CURLM* multi = nullptr;
  try {
    platform::ensureCurlInitialised();
    multi = curl_multi_init();
    return multi != nullptr ? new platform::CurlTransfers(multi) : nullptr;
  } catch (...) {
    // Reached with a handle if the allocation threw, when no object owns it yet.
    if (multi != nullptr) {
      curl_multi_cleanup(multi);
    }
    return nullptr;
  }
}
