#include <sdbus-c++/sdbus-c++.h>

#include <chrono>

#include "platform/bus/BusCommands.h"

namespace platform::bus {

namespace {

// Long enough for a busy instance, short enough for a click in a bar.
constexpr auto replyTimeout = std::chrono::seconds(3);

std::string wordsOf(const sdbus::Error& error) {
  return error.getMessage().empty() ? error.getName() : error.getMessage();
}

}  // namespace

SendResult sendCommand(const std::string& busName, const std::string& method) {
  std::unique_ptr<sdbus::IConnection> connection;
  try {
    connection = sdbus::createSessionBusConnection();
  } catch (const sdbus::Error& error) {
    return {Delivery::NoBus, wordsOf(error)};
  }
  try {
    auto bus = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(busName)
        .storeResultsTo(owned);
    // Asked first, so that the bus never tries to start an instance to take the command.
    if (!owned) {
      return {Delivery::NoInstance, {}};
    }
    auto instance = sdbus::createProxy(*connection, busName, objectPathOf(busName));
    instance->callMethod(method).onInterface(busName).withTimeout(replyTimeout);
    return {Delivery::Delivered, {}};
  } catch (const sdbus::Error& error) {
    if (error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner") {
      return {Delivery::NoInstance, {}};  // it went away in between
    }
    return {Delivery::Failed, wordsOf(error)};
  }
}

}  // namespace platform::bus
