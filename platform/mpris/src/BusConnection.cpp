/*
 * Keeps one session bus connection alive for a thread that calls connectWhenDue() repeatedly and
 * sleeps for msUntilNextAttempt() in between. A failed attempt and a lost connection both run
 * tearDown before the connection is dropped, then schedule a retry. The handlers do the work that
 * lives on the connection, while this class holds the timing and what has been reported.
 */
#include "BusConnection.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "BusParts.h"
#include "platform/SessionBusGreeting.h"

namespace platform::mpris {

BusConnection::BusConnection(Handlers handlers, std::chrono::milliseconds busTimeout,
                             std::chrono::milliseconds first, std::chrono::milliseconds last,
                             std::function<bool()> stopping)
    : handlers_(std::move(handlers)),
      busTimeout_(busTimeout),
      first_(first),
      last_(last),
      stopping_(std::move(stopping)),
      retryWait_(first),
      nextAttempt_(Clock::now()) {}

void BusConnection::connectWhenDue() {
  if (connection_ || Clock::now() < nextAttempt_)
    return;
  if (connect()) {
    // A first connection that succeeds without an earlier reported failure does not call back().
    if (everConnected_ || lossReported_) {
      if (lossReported_)
        std::fprintf(stderr, "melobar: the session bus is back\n");
      handlers_.back();
    }
    everConnected_ = true;
    lossReported_ = false;
    retryWait_ = first_;
  } else {
    // The current wait is used before it doubles: with first 1 s and last 5 s the waits are 1, 2,
    // 4, 5, 5 s.
    nextAttempt_ = Clock::now() + retryWait_;
    retryWait_ = std::min(retryWait_ * 2, last_);
  }
}

bool BusConnection::connect() {
  try {
    const BusGreeting greeting = greetSessionBus(busTimeout_, stopping_);
    // Giving up prints nothing and skips the failed handler.
    if (greeting.outcome == BusGreeting::Outcome::GivenUp)
      return false;
    // Thrown as an sdbus error so that a silent bus takes the same cleanup path as a failed
    // connection.
    if (greeting.outcome != BusGreeting::Outcome::Answered)
      throw sdbus::createError(ETIMEDOUT, greeting.detail);
    connection_ = sdbus::createSessionBusConnection();
    // Installing a match rule waits for the bus daemon; a daemon that never answers must not
    // hold this thread for the library's default of 25 s.
    connection_->setMethodCallTimeout(timeoutUs(busTimeout_));
    handlers_.setUp(*connection_);
    return true;
  } catch (const sdbus::Error& error) {
    const std::string reason = error.getMessage().empty() ? error.getName() : error.getMessage();
    if (!std::exchange(lossReported_, true)) {
      // Say what to do: the bus's own words ("Failed to open bus (No medium found)") help few.
      std::fprintf(stderr,
                   "melobar: cannot reach the session bus to find music players on (%s); trying "
                   "again. Start one (e.g. dbus-run-session melobar) or use melobar --demo\n",
                   reason.c_str());
    }
    // Also reached when setUp never ran or threw halfway, so tearDown has to cope with a partial
    // set-up.
    handlers_.tearDown();
    connection_.reset();
    handlers_.failed();
    return false;
  }
}

void BusConnection::lose(const std::string& reason) {
  if (!std::exchange(lossReported_, true))
    std::fprintf(stderr, "melobar: lost the session bus (%s); reconnecting\n", reason.c_str());
  // What lives on the connection before the connection.
  handlers_.tearDown();
  connection_.reset();
  handlers_.lost();
  nextAttempt_ = Clock::now() + retryWait_;
}

int BusConnection::msUntilNextAttempt() const {
  // Rounded up, since 0.4 ms cut to 0 would wake the thread before the attempt is due; an overdue
  // attempt gives 0.
  return static_cast<int>(std::max<std::int64_t>(
      0, std::chrono::ceil<std::chrono::milliseconds>(nextAttempt_ - Clock::now()).count()));
}

void BusConnection::close() {
  handlers_.tearDown();
  connection_.reset();
}

}  // namespace platform::mpris
