#include "shared/SessionBusOnQt.h"

#include <QtGlobal>
#include <mutex>
#include <thread>

#include "platform/bus/BusCommands.h"

namespace platform::qt {

namespace {

// A greeting unanswered for this long: the bus is silent, try again later.
constexpr std::chrono::milliseconds greetingBound{5000};
// The bus daemon answers its own calls at once; no call of ours waits for the library's 25 s.
constexpr std::chrono::microseconds callBound{std::chrono::seconds(2)};
constexpr std::chrono::milliseconds firstRetry{100};
constexpr std::chrono::milliseconds longestRetry{5000};

}  // namespace

// What one attempt's worker and the main thread share: the worker hands its connection over
// only while the bus object still wants it.
struct SessionBusOnQt::Attempt {
  std::mutex mutex;
  bool cancelled = false;
};

SessionBusOnQt::SessionBusOnQt()
    : firstDeadline_(std::chrono::steady_clock::now() + firstAnswerBound) {
  retry_.setSingleShot(true);
  connect(&retry_, &QTimer::timeout, this, [this] { open(); });
  open();
}

SessionBusOnQt::~SessionBusOnQt() {
  if (attempt_) {
    std::lock_guard lock(attempt_->mutex);
    attempt_->cancelled = true;
  }
  lose();
}

void SessionBusOnQt::firstAnswerOverdue() {
  if (connection_ || unreachable_ || qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")) {
    return;
  }
  qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/melobar-session-bus-silent");
}

int SessionBusOnQt::watch(Watch watch) {
  const int id = nextWatch_++;
  auto& stored = watches_[id] = std::move(watch);
  if (connection_ && stored.connected) {
    stored.connected(*connection_);
  }
  return id;
}

void SessionBusOnQt::unwatch(int id) {
  watches_.erase(id);
}

void SessionBusOnQt::open() {
  auto attempt = std::make_shared<Attempt>();
  attempt_ = attempt;
  // Detached: a worker stuck in the library's handshake (a bus that fell silent just after
  // answering the greeting) must not hold up the end of the program. It touches nothing of
  // ours once cancelled.
  std::thread([this, attempt] {
    const auto greeting = platform::bus::greetSessionBus(greetingBound, [&attempt] {
      std::lock_guard lock(attempt->mutex);
      return attempt->cancelled;
    });
    // Boxed for the hand-over: a queued call's functor must be copyable.
    auto connection = std::make_shared<std::unique_ptr<sdbus::IConnection>>();
    if (greeting.outcome == platform::bus::BusGreeting::Outcome::Answered) {
      try {
        *connection = sdbus::createSessionBusConnection();
        (*connection)->setMethodCallTimeout(static_cast<uint64_t>(callBound.count()));
      } catch (const sdbus::Error&) {
        connection->reset();
      }
    }
    const bool unreachable = greeting.outcome == platform::bus::BusGreeting::Outcome::Unreachable;
    std::lock_guard lock(attempt->mutex);
    if (attempt->cancelled) {
      return;
    }
    QMetaObject::invokeMethod(
        this, [this, connection, unreachable] { opened(std::move(*connection), unreachable); },
        Qt::QueuedConnection);
  }).detach();
}

void SessionBusOnQt::opened(std::unique_ptr<sdbus::IConnection> connection, bool unreachable) {
  attempt_.reset();
  if (!firstAttemptOver_) {
    unreachable_ = unreachable && !connection;
  }
  firstAttemptOver_ = true;
  if (connection) {
    backOff_ = std::chrono::milliseconds(0);
    connection_ = std::make_unique<DBusConnectionOnQt>(std::move(connection), [this] {
      // The bus went away: everything on it goes (from a call of our own, not from inside the
      // connection's), and the bus is looked for again.
      QMetaObject::invokeMethod(
          this,
          [this] {
            lose();
            retry_.start(static_cast<int>(firstRetry.count()));
          },
          Qt::QueuedConnection);
    });
    for (auto& [id, watch] : watches_) {
      if (watch.connected && connection_) {
        watch.connected(*connection_);
      }
    }
  } else {
    backOff_ = std::min(longestRetry, std::max(firstRetry, backOff_ * 2));
    retry_.start(static_cast<int>(backOff_.count()));
  }
  if (attemptOver_) {
    attemptOver_();
  }
}

void SessionBusOnQt::lose() {
  if (!connection_) {
    return;
  }
  for (auto& [id, watch] : watches_) {
    if (watch.lost) {
      watch.lost();
    }
  }
  connection_.reset();
}

}  // namespace platform::qt
