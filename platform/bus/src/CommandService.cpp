#include <sdbus-c++/sdbus-c++.h>

#include <deque>

#include "platform/RunLoop.h"
#include "platform/bus/BusCommands.h"

namespace platform::bus {

namespace {

constexpr const char* busService = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";
// RequestName's flag and answers (the D-Bus specification).
constexpr uint32_t doNotQueue = 4;
constexpr uint32_t primaryOwner = 1;
constexpr uint32_t alreadyOwner = 4;

}  // namespace

// The commands answered but not yet run, in the order they came. They run on the main loop
// once it is back from reading the bus, so a sender has its reply however long the command
// then takes (a slow player), and a flood is read as fast as it comes.
struct CommandService::Backlog : std::enable_shared_from_this<Backlog> {
  std::deque<std::function<void()>> waiting;
  bool scheduled = false;

  void accept(const std::function<void()>& perform) {
    waiting.push_back(perform);
    if (std::exchange(scheduled, true)) {
      return;
    }
    dispatchAsyncMain([weak = weak_from_this()] {
      if (auto self = weak.lock()) {
        self->runAll();
      }
    });
  }

  void runAll() {
    scheduled = false;
    while (!waiting.empty()) {
      const std::function<void()> perform = std::move(waiting.front());
      waiting.pop_front();
      perform();
    }
  }
};

CommandService::CommandService(sdbus::IConnection& connection, std::string busName)
    : connection_(connection),
      busName_(std::move(busName)),
      backlog_(std::make_shared<Backlog>()) {}

std::unique_ptr<CommandService> CommandService::serve(sdbus::IConnection& connection,
                                                      const std::string& busName,
                                                      std::vector<Command> commands,
                                                      std::function<void(Claim)> decided) {
  std::unique_ptr<CommandService> service(new CommandService(connection, busName));
  service->decided_ = std::move(decided);
  try {
    service->object_ = sdbus::createObject(connection, objectPathOf(busName));
    for (Command& command : commands) {
      if (command.performWithText) {
        service->object_->registerMethod(command.method)
            .onInterface(busName)
            .withInputParamNames("argument")
            .implementedAs([perform = std::move(command.performWithText),
                            backlog = service->backlog_,
                            refused = busName + ".Error.Refused"](const std::string& argument) {
              // Its answer is its outcome: it runs now, after the commands that came before.
              backlog->runAll();
              if (const auto reason = perform(argument)) {
                throw sdbus::Error(refused, *reason);
              }
            });
        continue;
      }
      service->object_->registerMethod(command.method)
          .onInterface(busName)
          .implementedAs([perform = std::move(command.perform), backlog = service->backlog_] {
            backlog->accept(perform);
          });
    }
    service->object_->finishRegistration();
    service->bus_ = sdbus::createProxy(connection, busService, busPath);
    // Asked, not awaited: the bus's answer comes through the loop like any other message.
    // Without queueing, a name another instance owns is refused at once.
    CommandService* self = service.get();
    service->bus_->callMethodAsync("RequestName")
        .onInterface(busService)
        .withArguments(busName, doNotQueue)
        .uponReplyInvoke([self](const sdbus::Error* error, uint32_t answer) {
          Claim outcome = Claim::Failed;
          if (error == nullptr) {
            self->owned_ = answer == primaryOwner || answer == alreadyOwner;
            outcome = self->owned_ ? Claim::Claimed : Claim::AlreadyRunning;
          }
          if (auto tell = std::exchange(self->decided_, {})) {
            tell(outcome);
          }
        });
  } catch (const sdbus::Error&) {
    return nullptr;
  }
  return service;
}

CommandService::~CommandService() {
  // The proxy first: a reply still on its way then finds no one to tell.
  bus_.reset();
  object_.reset();
  if (!owned_) {
    return;
  }
  try {
    // Sent, not awaited: a connection that closes takes the name with it anyway.
    auto release = sdbus::createProxy(connection_, busService, busPath);
    auto call = release->createMethodCall(busService, "ReleaseName");
    call << busName_;
    call.dontExpectReply();
    release->callMethod(call);
  } catch (const sdbus::Error&) {
  }
}

}  // namespace platform::bus
