#pragma once

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BusErrors.h"
#include "BusWatcher.h"
#include "CallBudget.h"
#include "MprisValues.h"
#include "PlayerDirectory.h"
#include "platform/MprisPlayer.h"
#include "platform/PlayerBackend.h"

namespace platform::mpris {

struct BackendSettings {
  // What a refresh may wait for a player in all (see CallBudget) and a single call at least.
  CallBudget::Limits limits;
  // How often a player that stopped answering is asked again, off the main thread.
  std::chrono::milliseconds probeInterval;

  static BackendSettings standard();
};

// The player backend over MPRIS. Made and used on the main thread; its calls are synchronous
// with short time-outs, while a D-Bus thread of its own (BusWatcher) follows players appearing,
// vanishing and announcing changes, and hands that news to the main thread's run loop.
class MprisBackend final : public PlayerBackend {
 public:
  // Throws sdbus::Error when the session bus cannot be reached.
  MprisBackend(const MprisOptions& options, BackendSettings settings);
  ~MprisBackend() override;

  bool isRunning() override;
  ScriptOutcome perform(const PlayerRequest& request) override;
  void setChangeHandler(std::function<void()> handler) override;

  // The bus name the bridge talks to now; none when no player is there (or answering).
  std::optional<std::string> chosenPlayer() const;

 private:
  struct Failure {
    ErrorInfo info;
    CallFailure kind;
  };
  struct MainSide;

  void scan();
  // One call to the chosen player; the reply, or the failure after noting what it means.
  std::optional<sdbus::MethodReply> call(const std::string& busName, sdbus::MethodCall& message,
                                         std::optional<Failure>* failure);
  std::optional<sdbus::Variant> getProperty(const std::string& busName, const char* property,
                                            std::optional<Failure>* failure);
  ScriptOutcome query(const std::string& busName, const PlayerRequest& request);
  ScriptOutcome command(const std::string& busName, const char* method);
  ScriptOutcome setPosition(const std::string& busName, double seconds);
  sdbus::IProxy& proxyFor(const std::string& busName);
  ScriptOutcome outcomeOf(const Failure& failure) const;

  std::unique_ptr<sdbus::IConnection> connection_;
  CallBudget budget_;
  std::string proxyName_;
  std::unique_ptr<sdbus::IProxy> proxy_;
  std::shared_ptr<MainSide> main_;
  // Last: it stops first, before the state its news is handed to.
  std::unique_ptr<BusWatcher> watcher_;
};

}  // namespace platform::mpris
