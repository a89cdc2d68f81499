#pragma once

#include <sdbus-c++/IConnection.h>
#include <sdbus-c++/IProxy.h>
#include <sdbus-c++/Message.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BusNews.h"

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

// The D-Bus thread. It owns the session bus connection (made, and remade after a loss, on this
// thread, so that no other thread ever waits for the bus), follows players appearing and
// vanishing (NameOwnerChanged), their PropertiesChanged and Seeked, and makes every call to a
// player asynchronously, so that a silent player delays nobody else. What it learns goes, as
// plain values, into news(); `newsArrived` is called (on this thread) when the queue had been
// empty. Players are addressed by their unique connection name.
class BusThread {
 public:
  struct Settings {
    // A call that has no answer after this long has failed: the player counts as silent.
    std::chrono::milliseconds silence;
    // Calls to the bus daemon itself (match rules, names), which answers at once when well.
    std::chrono::milliseconds busTimeout;
    // Reconnecting after a loss: the first wait, doubled up to the last.
    std::chrono::milliseconds reconnectFirst;
    std::chrono::milliseconds reconnectLast;
  };

  BusThread(Settings settings, std::function<void()> newsArrived,
            std::function<Clock::time_point()> now);
  ~BusThread();
  BusThread(const BusThread&) = delete;
  BusThread& operator=(const BusThread&) = delete;

  NewsQueue& news() { return news_; }
  // Ends the thread (the destructor does too; so does the end of the process); calls after
  // that are never served.
  void stop();

  // Thread-safe and never waiting. One GetAll of the player's properties, unless one is on its
  // way already (then the token waits for that one); its AnswerNews carries the token.
  std::uint64_t getAll(const std::string& owner);
  // A GetAll after `first`, then every `every` while the player stays silent, until it
  // answers (even with an error) or is gone.
  void probe(const std::string& owner, std::chrono::milliseconds first,
             std::chrono::milliseconds every);
  std::uint64_t call(const std::string& owner, PlayerCall call);

 private:
  struct Request;
  struct Outstanding {
    std::vector<std::uint64_t> tokens;
    Clock::time_point sentAt;
  };
  struct Probe {
    Clock::time_point due;
    std::chrono::milliseconds every;
  };

  void run();
  bool connect();
  void disconnect(const std::string& reason);
  void scan();
  void startupScanEnded();
  void serveRequests();
  void sendDueProbes();
  void sendGetAll(const std::string& owner, std::vector<std::uint64_t> tokens);
  void answered(const std::string& owner, Clock::time_point sentAt, sdbus::MethodReply& reply,
                const sdbus::Error* error);
  void sendCall(const std::string& owner, std::uint64_t token, const PlayerCall& call);
  void sweepProxies();
  sdbus::IProxy& proxyFor(const std::string& owner);
  std::optional<Failure> failureOf(const sdbus::Error* error, Clock::time_point sentAt) const;
  int pollTimeoutMs(int busTimeoutMs);
  void publish(News news);
  void wake();

  Settings settings_;
  std::function<void()> newsArrived_;
  std::function<Clock::time_point()> now_;
  NewsQueue news_;
  int wakeFd_ = -1;

  // Shared with the other threads.
  std::mutex mutex_;
  bool stopping_ = false;
  std::vector<Request> requests_;
  std::uint64_t nextToken_ = 1;

  // This thread's own.
  std::unique_ptr<sdbus::IConnection> connection_;
  std::vector<sdbus::Slot> matches_;
  std::unique_ptr<sdbus::IProxy> busProxy_;
  std::map<std::string, std::unique_ptr<sdbus::IProxy>> proxies_;
  std::map<std::string, Outstanding> outstanding_;  // owner -> the GetAll on its way
  std::map<std::string, Probe> probes_;
  std::map<std::string, int> callsOut_;   // owner -> calls on their way, GetAll included
  std::map<std::string, bool> reported_;  // kinds of unreadable message already reported
  bool everConnected_ = false;
  bool lossReported_ = false;
  bool startupTold_ = false;

  std::thread thread_;
};

}  // namespace platform::mpris
