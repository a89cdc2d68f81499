#pragma once

#include <sdbus-c++/Error.h>

#include <chrono>
#include <string>

#include "platform/ScriptService.h"

namespace platform::mpris {

// How a failed call to a player failed, as far as the program cares.
enum class CallFailure {
  TimedOut,      // the player did not answer within the time-out
  NotAnswering,  // the player is gone or went away during the call
  Refused,       // the player answered with an error of its own
};

// `elapsed` and `timeout` tell a time-out apart from a peer that disconnected: both can come
// back as org.freedesktop.DBus.Error.NoReply.
CallFailure classify(const sdbus::Error& error, std::chrono::microseconds elapsed,
                     std::chrono::microseconds timeout);

// The error information of a failed call: {message = "…"; number = N; name = "org.…"}.
// Numbers are the script service's codes for the same situations: -1712 a time-out, -609 a
// player that went away, -600 a player that is not there, -1 anything else.
ErrorInfo errorInfoOf(const sdbus::Error& error, CallFailure failure);

}  // namespace platform::mpris
