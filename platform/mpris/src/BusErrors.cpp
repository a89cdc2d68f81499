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

}  // namespace

CallFailure classify(const sdbus::Error& error, std::chrono::microseconds elapsed,
                     std::chrono::microseconds timeout) {
  const std::string& name = error.getName();
  if (name == "org.freedesktop.DBus.Error.Timeout" ||
      name == "org.freedesktop.DBus.Error.TimedOut") {
    return CallFailure::TimedOut;
  }
  if (name == "org.freedesktop.DBus.Error.NoReply") {
    // sd-bus reports its own time-out as NoReply too; a disconnect comes back early.
    return elapsed >= timeout * 9 / 10 ? CallFailure::TimedOut : CallFailure::NotAnswering;
  }
  if (isNotThere(name) || name == "org.freedesktop.DBus.Error.Disconnected") {
    return CallFailure::NotAnswering;
  }
  return CallFailure::Refused;
}

ErrorInfo errorInfoOf(const sdbus::Error& error, CallFailure failure) {
  std::int64_t number = kOtherNumber;
  if (failure == CallFailure::TimedOut) {
    number = kTimedOutNumber;
  } else if (failure == CallFailure::NotAnswering) {
    number = isNotThere(error.getName()) ? kNotThereNumber : kConnectionInvalidNumber;
  }
  ErrorInfo info;
  info.set("message", error.getMessage().empty() ? error.getName() : error.getMessage());
  info.set("number", number);
  info.set("name", error.getName());
  return info;
}

}  // namespace platform::mpris
