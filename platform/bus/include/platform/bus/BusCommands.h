#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/SessionBusGreeting.h"

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
}  // namespace sdbus

namespace platform::bus {

// A program instance's commands on the session bus. The instance owns a well-known name, e.g.
// io.github.melobar.Melobar, and serves the object /io/github/melobar/Melobar with the
// interface of that same name; each command is a method without arguments or result.

// The object path of a well-known name: /io/github/melobar/Melobar for io.github.melobar.Melobar.
PLATFORM_API std::string objectPathOf(const std::string& busName);

// The bounded greeting of the session bus (platform/SessionBusGreeting.h), for the Qt backend.
using BusGreeting = platform::BusGreeting;
PLATFORM_API BusGreeting greetSessionBus(std::chrono::milliseconds within,
                                         const std::function<bool()>& stopped);

enum class Delivery {
  Delivered,   // the instance ran the command
  Refused,     // the instance refused it (detail: why)
  NoInstance,  // nobody owns the name
  NoBus,       // no session bus to send it on
  Failed,      // the instance did not answer, or the bus refused
};

struct SendResult {
  Delivery delivery = Delivery::Failed;
  std::string detail;  // the bus's own words when it failed
};

// Sends one command on a connection of its own and waits for its reply, which the instance
// sends once it has taken the command (a command with an argument: once it has run): 3 s at
// most for all of it, a bus that never answers too. With `argument`, the method takes that one
// text.
PLATFORM_API SendResult sendCommand(const std::string& busName, const std::string& method,
                                    const std::optional<std::string>& argument = std::nullopt);

struct Command {
  std::string method;
  // Answered at once and run right after, on the main loop, in the order the calls came.
  std::function<void()> perform;
  // Instead of perform: a method that takes one text, run before it is answered (after the
  // commands taken before it); a reason it gives is sent back as the error
  // BUSNAME.Error.Refused with that message.
  std::function<std::optional<std::string>(const std::string&)> performWithText{};
};

// Serves the commands on a connection that the main thread's loop processes.
class PLATFORM_API CommandService {
 public:
  enum class Claim {
    Claimed,         // the name is ours; commands arrive
    AlreadyRunning,  // another connection owns the name
    Failed,          // the bus refused otherwise
  };

  // Registers the object and asks for the name, without queueing for it and without waiting:
  // `decided` runs once with the outcome, from the connection's loop (never after the service
  // is gone). The name goes with the connection, or with the service.
  static std::unique_ptr<CommandService> serve(sdbus::IConnection& connection,
                                               const std::string& busName,
                                               std::vector<Command> commands,
                                               std::function<void(Claim)> decided);
  ~CommandService();
  CommandService(const CommandService&) = delete;
  CommandService& operator=(const CommandService&) = delete;

 private:
  struct Backlog;

  CommandService(sdbus::IConnection& connection, std::string busName);
  sdbus::IConnection& connection_;
  std::string busName_;
  // Shared with the handlers; what is still waiting when the service goes is dropped.
  std::shared_ptr<Backlog> backlog_;
  std::unique_ptr<sdbus::IObject> object_;
  std::unique_ptr<sdbus::IProxy> bus_;
  std::function<void(Claim)> decided_;
  bool owned_ = false;
};

}  // namespace platform::bus
