/*
 * Runs a thread that sleeps on the bus socket and an eventfd together, turns matched signals into
 * handler calls and sends blocking probes that have come due. probe() records a due time under
 * mutex_ and writes to the eventfd, so the sleeping loop wakes and counts in the new time. Each
 * round sends due probes, drains pending messages, then polls until the earliest probe. The match
 * rules and the eventfd must exist before the thread starts.
 */
#include "BusWatcher.h"

#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "BusErrors.h"
#include "MprisValues.h"

namespace platform::mpris {

namespace {

// arg0namespace matches whole dotted parts: org.mpris.MediaPlayer2.vlc passes,
// org.mpris.MediaPlayer2x does not.
constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'";
// No sender is named, so every player matches; arg0 leaves out changes to other interfaces'
// properties.
constexpr const char* kPropertiesRule =
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'";

}  // namespace

BusWatcher::BusWatcher(std::unique_ptr<sdbus::IConnection> connection, Handlers handlers,
                       Probing probing)
    : connection_(std::move(connection)), handlers_(std::move(handlers)), probing_(probing) {
  ownerMatch_ = connection_->addMatch(kOwnerRule, [this](sdbus::Message& message) {
    try {
      std::string name, oldOwner, newOwner;
      message >> name >> oldOwner >> newOwner;
      // An empty newOwner means that the name has vanished.
      handlers_.ownerChanged(name, newOwner);
    } catch (const sdbus::Error&) {
      // A malformed signal carries no news.
    }
  });
  propertiesMatch_ = connection_->addMatch(kPropertiesRule, [this](sdbus::Message& message) {
    try {
      std::string interface;
      std::map<std::string, sdbus::Variant> changed;
      std::vector<std::string> invalidated;
      message >> interface >> changed >> invalidated;
      PropertiesChange change;
      change.sender = message.getSender();
      // A status that yields no text becomes "", which still counts as a change.
      if (auto status = changed.find("PlaybackStatus"); status != changed.end()) {
        change.playbackStatus = textOf(status->second).value_or("");
      }
      // A player may send the new Metadata or only name it as invalidated; either sets the flag.
      change.metadata = changed.count("Metadata") > 0 ||
                        std::count(invalidated.begin(), invalidated.end(), "Metadata") > 0;
      if (change.playbackStatus || change.metadata)
        handlers_.propertiesChanged(change);
    } catch (const sdbus::Error&) {
    }
  });
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0)
    throw sdbus::createError(errno, "eventfd");
  // Started last, as run() uses wakeFd_ at once.
  thread_ = std::thread([this] { run(); });
}

BusWatcher::~BusWatcher() {
  {
    // Set before the wake-up, so that the woken loop finds it.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  ::close(wakeFd_);
}

void BusWatcher::probe(const std::string& busName, std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    // One entry per name: a second request replaces the due time of the first.
    probes_[busName] = Clock::now() + delay;
  }
  wake();
}

void BusWatcher::wake() {
  const std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing is lost when the write fails.
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

// `answered` tells the caller to stop probing, so it is also true when the name has no owner left.
BusWatcher::ProbeResult BusWatcher::probeOnce(const std::string& busName, bool* answered) {
  ProbeResult result;
  result.busName = busName;
  const auto start = Clock::now();
  try {
    auto proxy = sdbus::createProxy(*connection_, busName, "/org/mpris/MediaPlayer2");
    auto call = proxy->createMethodCall("org.freedesktop.DBus.Properties", "Get");
    call << std::string("org.mpris.MediaPlayer2.Player") << std::string("PlaybackStatus");
    // Blocks this thread, signals included, for up to the time-out, so the caller must not hold
    // mutex_ here.
    auto reply = proxy->callMethod(call, static_cast<std::uint64_t>(probing_.timeout.count()));
    sdbus::Variant status;
    reply >> status;
    result.playbackStatus = textOf(status).value_or("");
    *answered = true;
  } catch (const sdbus::Error& error) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    switch (classify(error, elapsed, probing_.timeout)) {
      case CallFailure::TimedOut:
        *answered = false;
        break;
      case CallFailure::NotAnswering:
        // Only these two errors prove the name ownerless; after others of this kind the probe is
        // repeated.
        result.gone = error.getName() == "org.freedesktop.DBus.Error.ServiceUnknown" ||
                      error.getName() == "org.freedesktop.DBus.Error.NameHasNoOwner";
        *answered = result.gone;
        break;
      case CallFailure::Refused:
        // It answered, if only with an error: it is alive again.
        result.playbackStatus = "";
        *answered = true;
        break;
    }
  }
  return result;
}

void BusWatcher::runDueProbes() {
  // Names are copied out so that mutex_ is free during the slow calls and probe() never waits for
  // a player.
  std::vector<std::string> due;
  {
    std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (const auto& [name, when] : probes_) {
      if (when <= now)
        due.push_back(name);
    }
  }
  for (const std::string& name : due) {
    bool answered = false;
    ProbeResult result = probeOnce(name, &answered);
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        return;
      if (answered) {
        probes_.erase(name);
      } else {
        // Counted from the end of the failed probe: a 3 s time-out and a 30 s interval put 33 s
        // between starts.
        probes_[name] = Clock::now() + probing_.interval;
      }
    }
    if (answered)
      handlers_.probed(result);
  }
}

int BusWatcher::pollTimeoutMs(const sdbus::IConnection::PollData& data) {
  int timeout = data.getPollTimeout();
  std::lock_guard lock(mutex_);
  if (probes_.empty())
    return timeout;
  const auto next = std::min_element(probes_.begin(), probes_.end(), [](auto& a, auto& b) {
                      return a.second < b.second;
                    })->second;
  // Rounded up: 0.4 ms left becomes 1, where 0 would make the loop spin until the probe is due.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  const int probeTimeout = static_cast<int>(std::max<std::int64_t>(0, wait));
  // A negative time-out means no limit: -1 and 250 give 250, 100 and 250 give 100.
  return timeout < 0 ? probeTimeout : std::min(timeout, probeTimeout);
}

void BusWatcher::run() {
  try {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_)
          return;
      }
      runDueProbes();
      // Emptied before polling, since messages the library has already read from the socket would
      // not wake poll().
      while (connection_->processPendingRequest()) {
      }
      const auto data = connection_->getEventLoopPollData();
      pollfd fds[2] = {{data.fd, data.events, 0}, {wakeFd_, POLLIN, 0}};
      if (::poll(fds, 2, pollTimeoutMs(data)) < 0 && errno != EINTR)
        break;
      if (fds[1].revents & POLLIN) {
        // Reading resets the counter; otherwise every later poll() would return at once.
        std::uint64_t count = 0;
        [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
      }
    }
  } catch (const sdbus::Error& error) {
    // The session bus went away: no more news. Calls from the main thread fail on their own.
    std::fprintf(stderr, "melobar: MPRIS watcher stopped: %s\n", error.what());
  }
}

}  // namespace platform::mpris
