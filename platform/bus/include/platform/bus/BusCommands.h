#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace sdbus {
class IConnection;
class IObject;
}  // namespace sdbus

namespace platform::bus {

// A program instance's commands on the session bus. The instance owns a well-known name, e.g.
// io.github.melobar.Melobar, and serves the object /io/github/melobar/Melobar with the
// interface of that same name; each command is a method without arguments or result.

// The object path of a well-known name: /io/github/melobar/Melobar for io.github.melobar.Melobar.
PLATFORM_API std::string objectPathOf(const std::string& busName);

enum class Delivery {
  Delivered,   // the instance ran the command
  NoInstance,  // nobody owns the name
  NoBus,       // no session bus to send it on
  Failed,      // the instance did not answer, or the bus refused
};

struct SendResult {
  Delivery delivery = Delivery::Failed;
  std::string detail;  // the bus's own words when it failed
};

// Sends one command on a connection of its own and waits (a few seconds at most) for its
// reply, which the instance sends once the command has run.
PLATFORM_API SendResult sendCommand(const std::string& busName, const std::string& method);

struct Command {
  std::string method;
  std::function<void()> perform;
};

// Serves the commands on a connection that someone else's loop processes (the handlers run
// wherever that loop runs them, e.g. the main thread).
class PLATFORM_API CommandService {
 public:
  enum class Claim {
    Claimed,         // the name is ours; commands arrive
    AlreadyRunning,  // another connection owns the name
    Failed,          // the bus refused otherwise
  };

  // Registers the object and asks for the name, without queueing for it.
  static std::unique_ptr<CommandService> claim(sdbus::IConnection& connection,
                                               const std::string& busName,
                                               std::vector<Command> commands, Claim& outcome);
  ~CommandService();
  CommandService(const CommandService&) = delete;
  CommandService& operator=(const CommandService&) = delete;

 private:
  CommandService(sdbus::IConnection& connection, std::string busName);
  sdbus::IConnection& connection_;
  std::string busName_;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace platform::bus
