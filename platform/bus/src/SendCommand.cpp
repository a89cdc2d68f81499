#include <sdbus-c++/sdbus-c++.h>

#include <chrono>

#include "platform/bus/BusCommands.h"

namespace platform::bus {

namespace {

using Clock = std::chrono::steady_clock;

// The whole command, from connecting to the instance's reply: long enough for a busy instance,
// short enough for a click in a bar.
constexpr auto commandBound = std::chrono::seconds(3);
// Of which the bus's greeting may take this much: a bus that accepts and never answers is
// found out here (the library would wait for its handshake without a limit).
constexpr auto greetingBound = std::chrono::seconds(2);

std::string wordsOf(const sdbus::Error& error) {
  return error.getMessage().empty() ? error.getName() : error.getMessage();
}

std::chrono::microseconds leftUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  // Never zero: the library reads zero as its own default of 25 s.
  return std::max(left, std::chrono::microseconds(1000));
}

// Whether the instance is there (asked first, so that the bus never tries to start one to take
// the command), then the command.
Delivery callInstance(sdbus::IConnection& connection, const std::string& busName,
                      const std::string& method, const std::optional<std::string>& argument,
                      Clock::time_point deadline, std::string& failure) {
  try {
    auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    bus->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withTimeout(leftUntil(deadline))
        .withArguments(busName)
        .storeResultsTo(owned);
    if (!owned) {
      return Delivery::NoInstance;
    }
    auto instance = sdbus::createProxy(connection, busName, objectPathOf(busName));
    if (argument) {
      instance->callMethod(method)
          .onInterface(busName)
          .withTimeout(leftUntil(deadline))
          .withArguments(*argument);
    } else {
      instance->callMethod(method).onInterface(busName).withTimeout(leftUntil(deadline));
    }
    return Delivery::Delivered;
  } catch (const sdbus::Error& error) {
    if (error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
        error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner") {
      return Delivery::NoInstance;  // it went away in between
    }
    failure = wordsOf(error);
    if (error.getName() == busName + ".Error.Refused") {
      return Delivery::Refused;
    }
    return Delivery::Failed;
  }
}

}  // namespace

SendResult sendCommand(const std::string& busName, const std::string& method,
                       const std::optional<std::string>& argument) {
  const auto deadline = Clock::now() + commandBound;
  const BusGreeting greeting = greetSessionBus(greetingBound, {});
  switch (greeting.outcome) {
    case BusGreeting::Outcome::Answered:
      break;
    case BusGreeting::Outcome::Unreachable:
      return {Delivery::NoBus, greeting.detail};
    case BusGreeting::Outcome::Silent:
    case BusGreeting::Outcome::GivenUp:
      // A bus, but the command can't get through it.
      return {Delivery::Failed, greeting.detail};
  }
  std::unique_ptr<sdbus::IConnection> connection;
  try {
    connection = sdbus::createSessionBusConnection();
    // Every call of this connection, those the library makes on its own too.
    connection->setMethodCallTimeout(static_cast<uint64_t>(leftUntil(deadline).count()));
  } catch (const sdbus::Error& error) {
    return {Delivery::NoBus, wordsOf(error)};
  }
  std::string failure;
  switch (callInstance(*connection, busName, method, argument, deadline, failure)) {
    case Delivery::Delivered:
      return {Delivery::Delivered, {}};
    case Delivery::Refused:
      return {Delivery::Refused, failure};
    case Delivery::NoInstance:
      return {Delivery::NoInstance, {}};
    case Delivery::NoBus:
    case Delivery::Failed:
      break;
  }
  return {Delivery::Failed, failure};
}

}  // namespace platform::bus
