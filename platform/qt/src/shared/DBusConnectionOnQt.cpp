#include "shared/DBusConnectionOnQt.h"

#include <poll.h>

#include <chrono>

namespace platform::qt {

DBusConnectionOnQt::DBusConnectionOnQt(std::unique_ptr<sdbus::IConnection> connection,
                                       std::function<void()> broken)
    : connection_(std::move(connection)), whenBroken_(std::move(broken)) {
  // Told from the loop, not from inside process(): whoever is told may destroy this object.
  tellBroken_.setSingleShot(true);
  tellBroken_.setInterval(0);
  QObject::connect(&tellBroken_, &QTimer::timeout, &tellBroken_, [this] {
    if (whenBroken_) {
      whenBroken_();
    }
  });
  const auto poll = connection_->getEventLoopPollData();
  readNotifier_ = std::make_unique<QSocketNotifier>(poll.fd, QSocketNotifier::Read);
  writeNotifier_ = std::make_unique<QSocketNotifier>(poll.fd, QSocketNotifier::Write);
  writeNotifier_->setEnabled(false);
  QObject::connect(readNotifier_.get(), &QSocketNotifier::activated, readNotifier_.get(),
                   [this] { process(); });
  QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, writeNotifier_.get(),
                   [this] { process(); });
  timeout_.setSingleShot(true);
  QObject::connect(&timeout_, &QTimer::timeout, &timeout_, [this] { process(); });
  // Anything already queued (the connection's hello) goes out from the loop.
  QTimer::singleShot(0, &timeout_, [this] { process(); });
}

DBusConnectionOnQt::~DBusConnectionOnQt() {
  readNotifier_.reset();
  writeNotifier_.reset();
}

void DBusConnectionOnQt::process() {
  // A handler that sends something calls process() again: the outer call does the work.
  if (processing_) {
    return;
  }
  if (broken_) {
    return;
  }
  processing_ = true;
  try {
    while (connection_->processPendingRequest()) {
    }
  } catch (...) {
    // A broken connection (the bus went away): its descriptor would wake us for ever, so the
    // watches stop here. Nothing throws through Qt's event loop.
    breaks();
  }
  processing_ = false;
  rearm();
}

void DBusConnectionOnQt::rearm() {
  sdbus::IConnection::PollData poll{};
  try {
    if (!broken_) {
      poll = connection_->getEventLoopPollData();
    }
  } catch (const sdbus::Error&) {
    breaks();
  }
  if (broken_) {
    readNotifier_->setEnabled(false);
    writeNotifier_->setEnabled(false);
    timeout_.stop();
    return;
  }
  writeNotifier_->setEnabled((poll.events & POLLOUT) != 0);
  const auto relative = poll.getRelativeTimeout();
  if (!relative) {
    timeout_.stop();
    return;
  }
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*relative).count();
  timeout_.start(static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000)));
}

}  // namespace platform::qt

namespace platform::qt {

void DBusConnectionOnQt::breaks() {
  if (!std::exchange(broken_, true)) {
    tellBroken_.start();
  }
}

}  // namespace platform::qt
