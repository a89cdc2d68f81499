#pragma once

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BusNews.h"
#include "BusParts.h"

namespace platform::mpris {

// A player method and its arguments: Play, Pause, Next, Previous, SetPosition (track id and
// microseconds) or Seek (microseconds); or SetVolume, which writes the Volume property; or, on
// the root interface, Raise, and ReadIdentity, which reads its properties (CommandNews.identity).
struct PlayerCall {
  std::string method;
  std::optional<std::string> trackId;
  std::int64_t microseconds = 0;
  double volume = 0.0;  // SetVolume only: 1.0 is full
};

// The calls to players, all asynchronous: GetAll of the Player properties (later askers wait for
// the one on its way, unless a command has gone to the player since: its answer may show the
// player as it was before), player methods, and Properties.Set of Volume. Each call waits at
// most `silence`; its end is news. Runs on the D-Bus thread.
class PlayerCalls {
 public:
  struct Handlers {
    std::function<void(News)> publish;
    // A GetAll came back or failed, before its news is published.
    std::function<void(const AnswerNews&)> getAllEnded;
  };

  PlayerCalls(Handlers handlers, std::chrono::milliseconds silence,
              std::function<Clock::time_point()> now, MessageGuard& guard);

  void getAll(sdbus::IConnection& connection, const std::string& owner,
              std::vector<std::uint64_t> tokens);
  void call(sdbus::IConnection& connection, const std::string& owner, std::uint64_t token,
            const PlayerCall& call);
  // Drops the proxies of players with nothing on its way unless `planned` says more is coming.
  void sweep(const std::function<bool(const std::string& owner)>& planned);
  // The connection went: proxies go, and every refresh waiting for a GetAll is told at once.
  void dropAll();
  // Before the connection goes, at the end.
  void clear() { proxies_.clear(); }

 private:
  struct Outstanding {
    std::string owner;
    std::vector<std::uint64_t> tokens;
  };

  sdbus::IProxy& proxyFor(sdbus::IConnection& connection, const std::string& owner);
  void answered(const std::string& owner, std::uint64_t serial, Clock::time_point sentAt,
                sdbus::MethodReply& reply, const sdbus::Error* error);
  std::optional<Failure> failureOf(const sdbus::Error* error, Clock::time_point sentAt) const;

  Handlers handlers_;
  std::chrono::milliseconds silence_;
  std::function<Clock::time_point()> now_;
  MessageGuard& guard_;
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies_;
  std::map<std::uint64_t, Outstanding> outstanding_;  // serial -> a GetAll on its way
  std::map<std::string, std::uint64_t> joinable_;     // owner -> the one later askers wait for
  std::uint64_t nextSerial_ = 1;
  std::map<std::string, int> callsOut_;  // owner -> calls on their way, GetAll included
};

}  // namespace platform::mpris
