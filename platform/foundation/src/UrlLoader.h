#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CurlTransfer.h"
#include "UrlResult.h"

namespace platform {

// The engine behind a UrlSession: one worker thread drives every transfer on a libcurl multi
// handle and runs every completion. Other threads only queue tasks and wake the worker
// (curl_multi_wakeup is the one multi call that is safe from another thread).
//
// The worker keeps the loader alive, so a completion may even shut down or destroy its session.
class UrlLoader : public std::enable_shared_from_this<UrlLoader> {
 public:
  explicit UrlLoader(UrlSession::Limits limits);
  ~UrlLoader();
  UrlLoader(const UrlLoader&) = delete;
  UrlLoader& operator=(const UrlLoader&) = delete;

  void submit(std::string url, UrlSession::Completion completion);
  void shutdown();

 private:
  struct Task {
    std::string url;
    UrlSession::Completion completion;
  };
  struct Transfer {
    std::unique_ptr<CurlTransfer> curl;
    UrlSession::Completion completion;
  };

  static void runWorker(std::shared_ptr<UrlLoader> self);
  void workerLoop();
  void start(Task task);
  void collectFinishedTransfers();
  void failEveryTransfer(const char* call, CURLMcode code);
  void cancelEverything(std::deque<Task> tasks);
  void wakeWorker();

  const UrlSession::Limits limits_;
  CURLM* const multi_;

  std::mutex mutex_;
  std::condition_variable wake_;  // the wake-up when there is no multi handle to poll, or it failed
  std::deque<Task> incoming_;     // guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  bool workerRunning_ = false;    // guarded by mutex_
  std::thread worker_;            // guarded by mutex_

  std::map<CURL*, Transfer> transfers_;  // the worker's own
};

}  // namespace platform
