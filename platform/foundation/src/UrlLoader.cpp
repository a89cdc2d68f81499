#include "UrlLoader.h"

#include <chrono>
#include <exception>
#include <optional>
#include <variant>

#include "CurlGlobal.h"
#include "DataUrl.h"
#include "FileUrl.h"
#include "UrlScheme.h"

namespace platform {

namespace {

// Wake-ups come through curl_multi_wakeup; the wait only bounds how long a lost one could cost.
constexpr int kIdleWaitMs = 10000;
// After a failed poll the worker waits this long, or until woken, before it polls again, so
// that a multi handle that keeps failing cannot make it spin.
constexpr auto kRetryAfterFailure = std::chrono::milliseconds(100);

CURLM* createMulti() {
  ensureCurlInitialised();
  return curl_multi_init();
}

// Runs a completion once and lets nothing escape into the worker.
void deliver(UrlSession::Completion& completion, UrlResult result) noexcept {
  if (!completion) {
    return;
  }
  try {
    completion(std::move(result.data), std::move(result.response), std::move(result.error));
  } catch (...) {
    // The caller's fault; the loader carries on with the other tasks.
  }
  completion = nullptr;
}

UrlResult cancelled() {
  return UrlResult::failure(UrlError::Code::Cancelled, "the URL session was shut down");
}

}  // namespace

UrlLoader::UrlLoader(UrlSession::Limits limits) : limits_(limits), multi_(createMulti()) {}

UrlLoader::~UrlLoader() {
  // Only reached when no worker runs: the worker holds a reference while it does.
  if (worker_.joinable()) {
    worker_.detach();
  }
  for (auto& [handle, transfer] : transfers_) {
    curl_multi_remove_handle(multi_, handle);
  }
  transfers_.clear();
  if (multi_ != nullptr) {
    curl_multi_cleanup(multi_);
  }
}

void UrlLoader::submit(std::string url, UrlSession::Completion completion) {
  std::optional<Task> unstarted;
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(Task{std::move(url), std::move(completion)});
    if (!workerRunning_) {
      // After a shutdown the worker has ended; a new one answers late tasks with Cancelled.
      if (worker_.joinable()) {
        worker_.join();
      }
      try {
        worker_ = std::thread(&UrlLoader::runWorker, shared_from_this());
        workerRunning_ = true;
      } catch (const std::exception&) {
        unstarted = std::move(incoming_.back());
        incoming_.pop_back();
      }
    }
  }
  if (unstarted) {
    // No thread to run it on: answering here is the only way left to answer exactly once.
    deliver(unstarted->completion,
            UrlResult::failure(UrlError::Code::Other, "cannot start the loader's worker"));
    return;
  }
  wakeWorker();
}

void UrlLoader::shutdown() {
  std::thread worker;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    worker = std::move(worker_);
  }
  wakeWorker();
  if (!worker.joinable()) {
    return;
  }
  if (worker.get_id() == std::this_thread::get_id()) {
    worker.detach();  // called from a completion: the worker ends once it returns
  } else {
    worker.join();
  }
}

void UrlLoader::wakeWorker() {
  if (multi_ != nullptr) {
    curl_multi_wakeup(multi_);
  }
  // The worker waits here without a multi handle, or after the multi handle failed.
  wake_.notify_all();
}

void UrlLoader::runWorker(std::shared_ptr<UrlLoader> self) {
  self->workerLoop();
}

void UrlLoader::workerLoop() {
  for (;;) {
    std::deque<Task> tasks;
    bool stopping = false;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(incoming_);
      stopping = stopping_;
      if (stopping && tasks.empty() && transfers_.empty()) {
        workerRunning_ = false;
        return;
      }
    }
    if (stopping) {
      cancelEverything(std::move(tasks));
      continue;
    }
    for (Task& task : tasks) {
      start(std::move(task));
    }
    if (multi_ == nullptr) {
      // Without libcurl every task has failed at once; sleep until there is more to answer.
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !incoming_.empty(); });
      continue;
    }
    int running = 0;
    const CURLMcode performed = curl_multi_perform(multi_, &running);
    collectFinishedTransfers();
    if (performed != CURLM_OK) {
      failEveryTransfer("curl_multi_perform", performed);
      continue;
    }
    const CURLMcode polled = curl_multi_poll(multi_, nullptr, 0, kIdleWaitMs, nullptr);
    if (polled != CURLM_OK) {
      failEveryTransfer("curl_multi_poll", polled);
      std::unique_lock lock(mutex_);
      wake_.wait_for(lock, kRetryAfterFailure, [this] { return stopping_ || !incoming_.empty(); });
    }
  }
}

void UrlLoader::start(Task task) {
  UrlResult immediate;
  try {
    const auto scheme = classifyUrl(task.url);
    if (const auto* error = std::get_if<UrlError>(&scheme)) {
      immediate.error = *error;
    } else if (std::get<UrlScheme>(scheme) == UrlScheme::Data) {
      immediate = decodeDataUrl(task.url, limits_.maxBodyBytes);
    } else if (std::get<UrlScheme>(scheme) == UrlScheme::File) {
      immediate = readFileUrl(task.url, limits_.maxBodyBytes);
    } else if (multi_ == nullptr) {
      immediate = UrlResult::failure(UrlError::Code::Other, "cannot create the URL loader");
    } else {
      auto curl = std::make_unique<CurlTransfer>(task.url, limits_);
      if (curl->handle() == nullptr) {
        immediate = UrlResult::failure(UrlError::Code::Other, curl->setupError());
      } else if (curl_multi_add_handle(multi_, curl->handle()) != CURLM_OK) {
        immediate = UrlResult::failure(UrlError::Code::Other, "cannot start the transfer");
      } else {
        CURL* handle = curl->handle();
        transfers_.emplace(handle, Transfer{std::move(curl), std::move(task.completion)});
        return;
      }
    }
  } catch (const std::exception& exception) {
    immediate = UrlResult::failure(UrlError::Code::Other, exception.what());
  }
  deliver(task.completion, std::move(immediate));
}

void UrlLoader::collectFinishedTransfers() {
  int left = 0;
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
    Transfer transfer = std::move(found->second);
    transfers_.erase(found);
    UrlResult result;
    try {
      result = transfer.curl->finish(code);
    } catch (const std::exception& exception) {
      result = UrlResult::failure(UrlError::Code::Other, exception.what());
    }
    deliver(transfer.completion, std::move(result));
  }
}

void UrlLoader::failEveryTransfer(const char* call, CURLMcode code) {
  // The multi handle can no longer be trusted to finish them: each one ends now, with the reason.
  const std::string message = std::string(call) + ": " + curl_multi_strerror(code);
  std::map<CURL*, Transfer> transfers;
  transfers.swap(transfers_);
  for (auto& [handle, transfer] : transfers) {
    curl_multi_remove_handle(multi_, handle);
    transfer.curl.reset();
    deliver(transfer.completion, UrlResult::failure(UrlError::Code::Other, message));
  }
}

void UrlLoader::cancelEverything(std::deque<Task> tasks) {
  // Removing a handle closes its connection at once: no transfer is waited for.
  std::map<CURL*, Transfer> transfers;
  transfers.swap(transfers_);
  for (auto& [handle, transfer] : transfers) {
    curl_multi_remove_handle(multi_, handle);
    transfer.curl.reset();
    deliver(transfer.completion, cancelled());
  }
  for (Task& task : tasks) {
    deliver(task.completion, cancelled());
  }
}

}  // namespace platform
