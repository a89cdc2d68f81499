#pragma once

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::mpris {

// The D-Bus thread: listens on a connection of its own for players appearing and vanishing
// (NameOwnerChanged) and for PropertiesChanged of the MPRIS player interface, and probes
// players that stopped answering until they answer again. Its handlers run on this thread;
// the owner hands their news to the main thread.
class BusWatcher {
 public:
  struct PropertiesChange {
    std::string sender;                         // unique name of the player's connection
    std::optional<std::string> playbackStatus;  // PlaybackStatus, when it changed
    bool metadata = false;                      // Metadata changed
  };
  struct ProbeResult {
    std::string busName;
    bool gone = false;                          // the name has no owner any more
    std::optional<std::string> playbackStatus;  // what it answered, when it did
  };
  struct Handlers {
    std::function<void(const std::string& busName, const std::string& newOwner)> ownerChanged;
    std::function<void(const PropertiesChange&)> propertiesChanged;
    std::function<void(const ProbeResult&)> probed;
  };
  struct Probing {
    std::chrono::microseconds timeout;
    std::chrono::milliseconds interval;  // between probes of a player that does not answer
  };

  // Installs the match rules (synchronously, so nothing after the constructor is missed) and
  // starts the thread. Throws sdbus::Error when the rules cannot be installed.
  BusWatcher(std::unique_ptr<sdbus::IConnection> connection, Handlers handlers, Probing probing);
  ~BusWatcher();
  BusWatcher(const BusWatcher&) = delete;
  BusWatcher& operator=(const BusWatcher&) = delete;

  // Thread-safe. Asks the player for its PlaybackStatus after `delay` and then, as long as it
  // does not answer, once per interval, until it answers or its name goes away.
  void probe(const std::string& busName,
             std::chrono::milliseconds delay = std::chrono::milliseconds(0));

 private:
  using Clock = std::chrono::steady_clock;

  void run();
  void runDueProbes();
  ProbeResult probeOnce(const std::string& busName, bool* answered);
  int pollTimeoutMs(const sdbus::IConnection::PollData& data);
  void wake();

  std::unique_ptr<sdbus::IConnection> connection_;
  Handlers handlers_;
  Probing probing_;
  sdbus::Slot ownerMatch_;
  sdbus::Slot propertiesMatch_;
  int wakeFd_ = -1;

  std::mutex mutex_;
  bool stopping_ = false;
  std::map<std::string, Clock::time_point> probes_;  // bus name -> next probe due

  std::thread thread_;
};

}  // namespace platform::mpris
