#pragma once

#include <sdbus-c++/Error.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/ScriptService.h"

namespace platform::mpris {

// How a failed call to a player failed, as far as the program cares.
enum class CallFailure {
  TimedOut,  // the player did not answer within the time-out
  WentAway,  // the player's connection closed during the call
  Gone,      // nobody owns the name any more: the player had already quit
  Refused,   // the player answered with an error of its own
};

// `elapsed` and `timeout` tell a time-out apart from a peer that disconnected: both can come
// back as org.freedesktop.DBus.Error.NoReply.
CallFailure classify(const std::string& errorName, std::chrono::microseconds elapsed,
                     std::chrono::microseconds timeout);

// A player's error message may be of any length; the error line keeps this much of it.
inline constexpr std::size_t kMessageLimit = 300;

// The error information of a failed call: {message = "…"; number = N; name = "org.…"}.
// Numbers are the script service's codes for the same situations: -1712 a time-out, -609 a
// player that went away, -600 a player that is not there, -1 anything else. The message is cut
// to kMessageLimit bytes (at a character boundary) and marked with "…" when it was longer.
ErrorInfo errorInfoOf(const std::string& errorName, const std::string& message,
                      CallFailure failure);
ErrorInfo errorInfoOf(const sdbus::Error& error, CallFailure failure);

}  // namespace platform::mpris
