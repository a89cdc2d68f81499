#pragma once

#include <sdbus-c++/IConnection.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "BusConnection.h"
#include "BusNews.h"
#include "BusParts.h"
#include "NameDiscovery.h"
#include "PlayerCalls.h"
#include "ProbeSchedule.h"
#include "SignalSubscriptions.h"

namespace platform::mpris {

// The D-Bus thread. Its loop ties the parts: the session bus connection (BusConnection), the
// players appearing and vanishing (NameDiscovery), what they announce (SignalSubscriptions),
// every call to a player, made asynchronously so that a silent player delays nobody else
// (PlayerCalls), and the probes of players that have not answered (ProbeSchedule). What it learns
// goes, as plain values, into news(); `newsArrived` is called (on this thread) when the queue had
// been empty. Players are addressed by their unique connection name.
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

  void run();
  void setUp(sdbus::IConnection& connection);
  void tearDown();
  void lost();
  void serveRequests();
  void sendDueProbes();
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
  MessageGuard guard_;
  ProbeSchedule probes_;
  PlayerCalls calls_;
  SignalSubscriptions subscriptions_;
  NameDiscovery discovery_;
  BusConnection connection_;

  std::thread thread_;
};

}  // namespace platform::mpris
