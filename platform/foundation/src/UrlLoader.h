#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "HttpTransfers.h"
#include "UrlResult.h"

namespace platform {

// The engine behind a UrlSession: one worker thread answers file: and data: addresses itself,
// drives every http(s) transfer (HttpTransfers, loaded with the first one) and runs every
// completion. Other threads only queue tasks and wake the worker (HttpTransfers::wake is the
// one call of theirs that is safe from another thread).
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

  static void runWorker(std::shared_ptr<UrlLoader> self);
  void workerLoop();
  void start(Task task);
  static bool needsHttp(const std::string& url);
  void loadHttpTransfers() noexcept;
  void collectFinishedTransfers();
  void cancelEverything(std::deque<Task> tasks);
  void wakeWorker();

  const UrlSession::Limits limits_;

  std::mutex mutex_;
  std::condition_variable wake_;  // the wake-up while there are no http transfers to wait on
  std::deque<Task> incoming_;     // guarded by mutex_
  bool stopping_ = false;         // guarded by mutex_
  bool workerRunning_ = false;    // guarded by mutex_
  std::thread worker_;            // guarded by mutex_
  // Loaded once, by the first submit of an http(s) address, before that task is queued; kept
  // until the loader goes.
  std::once_flag httpLoaded_;
  std::unique_ptr<HttpTransfers> http_;  // guarded by mutex_
  std::string httpUnavailable_;          // why there are none; written with http_

  // The worker's own.
  HttpTransfers* httpSeen_ = nullptr;  // http_ as of the worker's last look under mutex_
  HttpTransfers::Id lastId_ = 0;
  std::map<HttpTransfers::Id, UrlSession::Completion> transfers_;
};

}  // namespace platform
