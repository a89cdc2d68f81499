/*
 * Turns a D-Bus error into one of four failure kinds and then into the error record scripts see.
 * classify() goes by the error name, and by elapsed time where the name is ambiguous;
 * errorInfoOf() maps the kind to a number and shortens the texts. Callers classify first and pass
 * the result on.
 */
#include "BusErrors.h"

namespace platform::mpris {

namespace {

constexpr std::int64_t kTimedOutNumber = -1712;
constexpr std::int64_t kConnectionInvalidNumber = -609;
constexpr std::int64_t kNotThereNumber = -600;
constexpr std::int64_t kOtherNumber = -1;

bool isNotThere(const std::string& name) {
  return name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

std::string shortened(const std::string& message) {
  if (message.size() <= kMessageLimit)
    return message;
  // If a three-byte character starts at byte 299, byte 300 is a continuation byte and the cut
  // moves back to 299. The ellipsis comes on top of the limit.
  std::size_t end = kMessageLimit;
  // Back off continuation bytes so that no UTF-8 sequence is cut in two.
  while (end > 0 && (static_cast<unsigned char>(message[end]) & 0xC0) == 0x80) --end;
  return message.substr(0, end) + "\u2026";
}

}  // namespace

CallFailure classify(const std::string& name, std::chrono::microseconds elapsed,
                     std::chrono::microseconds timeout) {
  if (name == "org.freedesktop.DBus.Error.Timeout" ||
      name == "org.freedesktop.DBus.Error.TimedOut") {
    return CallFailure::TimedOut;
  }
  // With a 1000 ms time-out, NoReply after 950 ms is a time-out, after 50 ms a disconnect.
  if (name == "org.freedesktop.DBus.Error.NoReply") {
    // sd-bus reports its own time-out as NoReply too; a disconnect comes back early.
    return elapsed >= timeout * 9 / 10 ? CallFailure::TimedOut : CallFailure::WentAway;
  }
  if (isNotThere(name))
    return CallFailure::Gone;
  if (name == "org.freedesktop.DBus.Error.Disconnected")
    return CallFailure::WentAway;
  // Names not matched above, a player's own included, count as a refusal.
  return CallFailure::Refused;
}

ErrorInfo errorInfoOf(const std::string& name, const std::string& message, CallFailure failure) {
  std::int64_t number = kOtherNumber;
  switch (failure) {
    case CallFailure::TimedOut:
      number = kTimedOutNumber;
      break;
    case CallFailure::WentAway:
      number = kConnectionInvalidNumber;
      break;
    case CallFailure::Gone:
      number = kNotThereNumber;
      break;
    case CallFailure::Refused:
      break;
  }
  ErrorInfo info;
  // An error without text shows its name instead.
  info.set("message", shortened(message.empty() ? name : message));
  info.set("number", number);
  info.set("name", shortened(name));
  return info;
}

ErrorInfo errorInfoOf(const sdbus::Error& error, CallFailure failure) {
  return errorInfoOf(error.getName(), error.getMessage(), failure);
}

}  // namespace platform::mpris
