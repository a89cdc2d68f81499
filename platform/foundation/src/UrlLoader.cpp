#include "UrlLoader.h"

#include <chrono>
#include <exception>
#include <optional>
#include <variant>

#include "DataUrl.h"
#include "FileUrl.h"
#include "UrlScheme.h"
#include "platform/Module.h"

namespace platform {

namespace {

// Wake-ups come through HttpTransfers::wake; the wait only bounds how long a lost one could cost.
constexpr std::chrono::milliseconds kIdleWait{10000};
// After a failed wait the worker waits this long, or until woken, before it waits again.
constexpr std::chrono::milliseconds kRetryAfterFailure{100};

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

UrlLoader::UrlLoader(UrlSession::Limits limits) : limits_(limits) {}

UrlLoader::~UrlLoader() {
  // Only reached when no worker runs: the worker holds a reference while it does.
  if (worker_.joinable()) {
    worker_.detach();
  }
  http_.reset();  // closes every transfer still open
  transfers_.clear();
}

void UrlLoader::submit(std::string url, UrlSession::Completion completion) {
  if (needsHttp(url)) {
    // On the caller's thread, as libcurl's global set-up has always been: TLS libraries keep
    // per-thread state of the thread that initialises them, which a worker would strand.
    std::call_once(httpLoaded_, [this] { loadHttpTransfers(); });
  }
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
  // Both: the worker may have gone to sleep on the condition before the transfers came.
  std::lock_guard lock(mutex_);
  if (http_) {
    http_->wake();
  }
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
      httpSeen_ = http_.get();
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
    if (httpSeen_ == nullptr) {
      // Every task so far is answered: sleep until there is more to answer.
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !incoming_.empty(); });
      continue;
    }
    collectFinishedTransfers();
    if (!httpSeen_->wait(kIdleWait)) {
      collectFinishedTransfers();  // what the failed wait ended
      // Before trying again, so that a wait that keeps failing cannot make the worker spin.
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
    } else if (httpSeen_ == nullptr) {
      immediate = UrlResult::failure(UrlError::Code::Other, httpUnavailable_);
    } else if (auto refused = httpSeen_->start(lastId_ + 1, task.url, limits_)) {
      immediate = UrlResult::failure(UrlError::Code::Other, std::move(*refused));
    } else {
      transfers_.emplace(++lastId_, std::move(task.completion));
      return;
    }
  } catch (const std::exception& exception) {
    immediate = UrlResult::failure(UrlError::Code::Other, exception.what());
  }
  deliver(task.completion, std::move(immediate));
}

bool UrlLoader::needsHttp(const std::string& url) {
  const auto scheme = classifyUrl(url);
  const auto* known = std::get_if<UrlScheme>(&scheme);
  return known != nullptr && (*known == UrlScheme::Http || *known == UrlScheme::Https);
}

void UrlLoader::loadHttpTransfers() noexcept {
  std::string unavailable;
  HttpTransfers* made = nullptr;
  try {
    std::string error;
    void* entry = moduleEntryPoint(httpTransfersModuleName, httpTransfersEntryPointName, error);
    made = entry != nullptr ? reinterpret_cast<HttpTransfersEntryPoint>(entry)() : nullptr;
    if (made == nullptr) {
      unavailable = "http and https addresses can't be loaded: " +
                    (entry != nullptr ? std::string("libcurl can't be set up") : error);
    }
  } catch (const std::exception& exception) {
    unavailable = std::string("http and https addresses can't be loaded: ") + exception.what();
  }
  std::lock_guard lock(mutex_);
  http_.reset(made);
  httpUnavailable_ = std::move(unavailable);
}

void UrlLoader::collectFinishedTransfers() {
  for (HttpTransfers::Finished& finished : httpSeen_->perform()) {
    const auto found = transfers_.find(finished.id);
    if (found == transfers_.end()) {
      continue;
    }
    UrlSession::Completion completion = std::move(found->second);
    transfers_.erase(found);
    deliver(completion, std::move(finished.result));
  }
}

void UrlLoader::cancelEverything(std::deque<Task> tasks) {
  // Removing a handle closes its connection at once: no transfer is waited for.
  std::map<HttpTransfers::Id, UrlSession::Completion> transfers;
  transfers.swap(transfers_);
  for (auto& [id, completion] : transfers) {
    httpSeen_->cancel(id);
    deliver(completion, cancelled());
  }
  for (Task& task : tasks) {
    deliver(task.completion, cancelled());
  }
}

}  // namespace platform
