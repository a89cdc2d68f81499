#include "platform/UrlSession.h"

#include "UrlLoader.h"

namespace platform {

struct UrlSession::State {
  std::shared_ptr<UrlLoader> loader;
};

UrlSession& UrlSession::shared() {
  // Destroyed with the other statics at exit: that shuts it down, cancelling what is left.
  static UrlSession session;
  return session;
}

UrlSession::UrlSession(Limits limits)
    : state_(std::make_unique<State>(State{std::make_shared<UrlLoader>(limits)})) {}

UrlSession::UrlSession() : UrlSession(Limits{}) {}

UrlSession::~UrlSession() {
  shutdown();
}

void UrlSession::dataTask(const std::string& url, Completion completion) {
  state_->loader->submit(url, std::move(completion));
}

void UrlSession::shutdown() {
  state_->loader->shutdown();
}

}  // namespace platform
