#include <sdbus-c++/sdbus-c++.h>

#include "platform/bus/BusCommands.h"

namespace platform::bus {

CommandService::CommandService(sdbus::IConnection& connection, std::string busName)
    : connection_(connection), busName_(std::move(busName)) {}

std::unique_ptr<CommandService> CommandService::claim(sdbus::IConnection& connection,
                                                      const std::string& busName,
                                                      std::vector<Command> commands,
                                                      Claim& outcome) {
  outcome = Claim::Failed;
  std::unique_ptr<CommandService> service(new CommandService(connection, busName));
  try {
    service->object_ = sdbus::createObject(connection, objectPathOf(busName));
    for (Command& command : commands) {
      service->object_->registerMethod(command.method)
          .onInterface(busName)
          .implementedAs([perform = std::move(command.perform)] { perform(); });
    }
    service->object_->finishRegistration();
  } catch (const sdbus::Error&) {
    return nullptr;
  }
  try {
    // Without queueing: a name owned by another instance fails at once.
    connection.requestName(busName);
  } catch (const sdbus::Error&) {
    service->object_.reset();
    try {
      auto bus = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      bool owned = false;
      bus->callMethod("NameHasOwner")
          .onInterface("org.freedesktop.DBus")
          .withArguments(busName)
          .storeResultsTo(owned);
      outcome = owned ? Claim::AlreadyRunning : Claim::Failed;
    } catch (const sdbus::Error&) {
    }
    return nullptr;
  }
  outcome = Claim::Claimed;
  return service;
}

CommandService::~CommandService() {
  object_.reset();
  try {
    connection_.releaseName(busName_);
  } catch (const sdbus::Error&) {
  }
}

}  // namespace platform::bus
