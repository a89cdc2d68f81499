#include "BusThread.h"

#include <poll.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "BusProbe.h"
#include "MprisValues.h"

namespace platform::mpris {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kBusInterface = "org.freedesktop.DBus";

constexpr const char* kOwnerRule =
    "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
    "member='NameOwnerChanged',arg0namespace='org.mpris.MediaPlayer2'";
constexpr const char* kPropertiesRule =
    "type='signal',interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
    "path='/org/mpris/MediaPlayer2',arg0='org.mpris.MediaPlayer2.Player'";
constexpr const char* kSeekedRule =
    "type='signal',interface='org.mpris.MediaPlayer2.Player',member='Seeked',"
    "path='/org/mpris/MediaPlayer2'";

// A storm of signals must not keep the thread from sending what the main thread asked for.
constexpr int kMessagesPerRound = 256;

std::uint64_t microsecondsOf(std::chrono::milliseconds duration) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(duration).count());
}

// The threads running now, for the exit handler.
struct LiveThreads {
  std::mutex mutex;
  std::set<BusThread*> threads;
};

LiveThreads& liveThreads() {
  static LiveThreads live;
  return live;
}

// sdbus-c++ keeps values in messages of a process-wide connection of its own, which goes
// among the exit-time destructors; a D-Bus thread still reading signals then would use it
// after it is gone. So every thread is stopped at exit first: the handler is registered after
// that connection (and the list of threads) exist, and so runs before they are destroyed.
void stopEveryThreadAtExit() {
  static const bool registered = [] {
    liveThreads();
    [[maybe_unused]] const sdbus::Variant made(std::int32_t{0});  // makes that connection
    return std::atexit([] {
             auto& live = liveThreads();
             std::lock_guard lock(live.mutex);
             for (BusThread* thread : live.threads) thread->stop();
           }) == 0;
  }();
  (void)registered;
}

// Nothing may leave a D-Bus handler: what cannot be read is dropped, with one line per kind of
// handler so that a flood of bad messages does not become a flood of lines.
template <class Body>
void guarded(const char* what, bool& reported, Body&& body) {
  try {
    body();
  } catch (const std::exception& error) {
    if (!std::exchange(reported, true))
      std::fprintf(stderr, "melobar: ignored a %s that could not be read: %s\n", what,
                   error.what());
  } catch (...) {
    if (!std::exchange(reported, true))
      std::fprintf(stderr, "melobar: ignored a %s that could not be read\n", what);
  }
}

// A player without the root properties (an error answer) has no name and can't be raised; one
// that timed out is asked again later. Neither is a failure of the player's.
CommandNews identityNews(const std::string& owner, std::uint64_t token,
                         const std::optional<Failure>& failure, sdbus::MethodReply& reply) {
  CommandNews news{owner, token, std::nullopt, std::nullopt};
  if (failure) {
    if (failure->kind != CallFailure::TimedOut)
      news.identity = PlayerIdentity{};
    return news;
  }
  PlayerIdentity identity;
  try {
    PropertyMap properties;
    reply >> properties;
    if (auto found = properties.find("Identity");
        found != properties.end() && found->second.containsValueOfType<std::string>())
      identity.identity = found->second.get<std::string>();
    if (auto found = properties.find("CanRaise");
        found != properties.end() && found->second.containsValueOfType<bool>())
      identity.canRaise = found->second.get<bool>();
  } catch (const sdbus::Error&) {
  }
  news.identity = identity;
  return news;
}

}  // namespace

struct BusThread::Request {
  enum class Kind { GetAll, Probe, Call } kind;
  std::string owner;
  std::uint64_t token = 0;
  std::chrono::milliseconds first{0};
  std::chrono::milliseconds every{0};
  PlayerCall call;
};

BusThread::BusThread(Settings settings, std::function<void()> newsArrived,
                     std::function<Clock::time_point()> now)
    : settings_(settings), newsArrived_(std::move(newsArrived)), now_(std::move(now)) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0)
    throw sdbus::createError(errno, "eventfd");
  stopEveryThreadAtExit();
  thread_ = std::thread([this] { run(); });
  auto& live = liveThreads();
  std::lock_guard lock(live.mutex);
  live.threads.insert(this);
}

BusThread::~BusThread() {
  {
    auto& live = liveThreads();
    std::lock_guard lock(live.mutex);
    live.threads.erase(this);
  }
  stop();
  ::close(wakeFd_);
}

void BusThread::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  if (thread_.joinable())
    thread_.join();
}

std::uint64_t BusThread::getAll(const std::string& owner) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    requests_.push_back({Request::Kind::GetAll, owner, token, {}, {}, {}});
  }
  wake();
  return token;
}

void BusThread::probe(const std::string& owner, std::chrono::milliseconds first,
                      std::chrono::milliseconds every) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({Request::Kind::Probe, owner, 0, first, every, {}});
  }
  wake();
}

std::uint64_t BusThread::call(const std::string& owner, PlayerCall call) {
  std::uint64_t token = 0;
  {
    std::lock_guard lock(mutex_);
    token = nextToken_++;
    requests_.push_back({Request::Kind::Call, owner, token, {}, {}, std::move(call)});
  }
  wake();
  return token;
}

void BusThread::wake() {
  const std::uint64_t one = 1;
  // A full counter already means "wake up"; nothing is lost when the write fails.
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void BusThread::publish(News news) {
  if (news_.push(std::move(news)) && newsArrived_)
    newsArrived_();
}

bool BusThread::connect() {
  try {
    const auto stopping = [this] {
      std::lock_guard lock(mutex_);
      return stopping_;
    };
    const auto silent = whySessionBusSilent(settings_.busTimeout, stopping);
    if (silent && stopping())
      return false;
    if (silent)
      throw sdbus::createError(ETIMEDOUT, *silent);
    connection_ = sdbus::createSessionBusConnection();
    // Installing a match rule waits for the bus daemon; a daemon that never answers must not
    // hold this thread for the library's default of 25 s.
    connection_->setMethodCallTimeout(microsecondsOf(settings_.busTimeout));
    matches_.push_back(connection_->addMatch(kOwnerRule, [this](sdbus::Message& message) {
      guarded("NameOwnerChanged signal", reported_["NameOwnerChanged signal"], [&] {
        std::string name, oldOwner, newOwner;
        message >> name >> oldOwner >> newOwner;
        if (!oldOwner.empty())
          probes_.erase(oldOwner);
        publish(OwnerNews{name, newOwner});
      });
    }));
    matches_.push_back(connection_->addMatch(kPropertiesRule, [this](sdbus::Message& message) {
      guarded("PropertiesChanged signal", reported_["PropertiesChanged signal"], [&] {
        std::string interface;
        PropertyMap changed;
        std::vector<std::string> invalidated;
        message >> interface >> changed >> invalidated;
        PropertiesNews news{message.getSender(), propertyUpdateOf(changed), now_()};
        news.stale = std::any_of(invalidated.begin(), invalidated.end(), [](auto& name) {
          return name == "Metadata" || name == "PlaybackStatus";
        });
        publish(std::move(news));
      });
    }));
    matches_.push_back(connection_->addMatch(kSeekedRule, [this](sdbus::Message& message) {
      guarded("Seeked signal", reported_["Seeked signal"], [&] {
        std::int64_t position = 0;
        message >> position;
        publish(SeekedNews{message.getSender(), static_cast<double>(position), now_()});
      });
    }));
    busProxy_ = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    // The rules are in place: a player that comes or goes during the scan is not lost.
    scan();
    return true;
  } catch (const sdbus::Error& error) {
    const std::string reason = error.getMessage().empty() ? error.getName() : error.getMessage();
    if (!std::exchange(lossReported_, true)) {
      // Say what to do: the bus's own words ("Failed to open bus (No medium found)") help few.
      std::fprintf(stderr,
                   "melobar: cannot reach the session bus to find music players on (%s); trying "
                   "again. Start one (e.g. dbus-run-session melobar) or use melobar --demo\n",
                   reason.c_str());
    }
    busProxy_.reset();
    matches_.clear();
    connection_.reset();
    startupScanEnded();  // no players to wait for
    return false;
  }
}

void BusThread::startupScanEnded() {
  if (!std::exchange(startupTold_, true))
    publish(StartupNews{});
}

void BusThread::disconnect(const std::string& reason) {
  if (!std::exchange(lossReported_, true))
    std::fprintf(stderr, "melobar: lost the session bus (%s); reconnecting\n", reason.c_str());
  // Proxies and rules before the connection they live on.
  proxies_.clear();
  busProxy_.reset();
  matches_.clear();
  connection_.reset();
  probes_.clear();
  callsOut_.clear();
  // Refreshes waiting for a call on the old bus are told at once.
  for (auto& [owner, outstanding] : outstanding_) {
    publish(AnswerNews{
        owner, std::move(outstanding.tokens), std::nullopt,
        Failure{CallFailure::Gone, errorInfoOf("org.freedesktop.DBus.Error.Disconnected",
                                               "The session bus went away.", CallFailure::Gone)},
        now_()});
  }
  outstanding_.clear();
  publish(BusNews{false});
  startupScanEnded();  // should the bus go during the scan
}

void BusThread::scan() {
  // Asynchronous like every other call: one name that does not resolve holds up no other.
  busProxy_->callMethod(
      busProxy_->createMethodCall(kBusInterface, "ListNames"),
      [this](sdbus::MethodReply& reply, const sdbus::Error* error) {
        // The start-up scan ends with the last name's owner, or with no names to ask about.
        auto unasked = std::make_shared<std::size_t>(0);
        guarded("ListNames reply", reported_["ListNames reply"], [&] {
          if (error || !busProxy_)
            return;
          std::vector<std::string> names;
          reply >> names;
          for (const std::string& name : names) {
            if (name.rfind("org.mpris.MediaPlayer2.", 0) != 0)
              continue;
            auto ask = busProxy_->createMethodCall(kBusInterface, "GetNameOwner");
            ask << name;
            busProxy_->callMethod(
                ask,
                [this, name, unasked](sdbus::MethodReply& answer, const sdbus::Error* failed) {
                  guarded("GetNameOwner reply", reported_["GetNameOwner reply"], [&] {
                    if (failed)
                      return;  // gone since the list was made
                    std::string owner;
                    answer >> owner;
                    publish(OwnerNews{name, owner});
                  });
                  if (--*unasked == 0)
                    startupScanEnded();
                },
                microsecondsOf(settings_.busTimeout));
            ++*unasked;  // its reply comes on this thread, later
          }
        });
        if (*unasked == 0)
          startupScanEnded();
      },
      microsecondsOf(settings_.busTimeout));
}

sdbus::IProxy& BusThread::proxyFor(const std::string& owner) {
  auto& proxy = proxies_[owner];
  if (!proxy)
    proxy = sdbus::createProxy(*connection_, owner, kObjectPath);
  return *proxy;
}

std::optional<Failure> BusThread::failureOf(const sdbus::Error* error,
                                            Clock::time_point sentAt) const {
  if (!error)
    return std::nullopt;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now_() - sentAt);
  const CallFailure kind = classify(error->getName(), elapsed, settings_.silence);
  return Failure{kind, errorInfoOf(*error, kind)};
}

void BusThread::sendGetAll(const std::string& owner, std::vector<std::uint64_t> tokens) {
  if (auto out = outstanding_.find(owner); out != outstanding_.end()) {
    out->second.tokens.insert(out->second.tokens.end(), tokens.begin(), tokens.end());
    return;
  }
  const Clock::time_point sentAt = now_();
  try {
    auto& proxy = proxyFor(owner);
    auto message = proxy.createMethodCall(kPropertiesInterface, "GetAll");
    message << std::string(kPlayerInterface);
    proxy.callMethod(
        message,
        [this, owner, sentAt](sdbus::MethodReply& reply, const sdbus::Error* error) {
          guarded("GetAll reply", reported_["GetAll reply"],
                  [&] { answered(owner, sentAt, reply, error); });
        },
        microsecondsOf(settings_.silence));
    outstanding_[owner] = Outstanding{std::move(tokens), sentAt};
    ++callsOut_[owner];
  } catch (const sdbus::Error& error) {
    // The message could not even be made (a name the library rejects): the player is unusable.
    publish(AnswerNews{owner, std::move(tokens), std::nullopt,
                       Failure{CallFailure::Refused, errorInfoOf(error, CallFailure::Refused)},
                       now_()});
  }
}

void BusThread::answered(const std::string& owner, Clock::time_point sentAt,
                         sdbus::MethodReply& reply, const sdbus::Error* error) {
  AnswerNews answer{owner, {}, std::nullopt, failureOf(error, sentAt), now_()};
  if (auto out = outstanding_.find(owner); out != outstanding_.end()) {
    answer.tokens = std::move(out->second.tokens);
    outstanding_.erase(out);
  }
  if (!error) {
    try {
      PropertyMap properties;
      reply >> properties;
      answer.properties = propertyUpdateOf(properties);
      // GetAll gives every property: a Volume it leaves out is gone, not unchanged.
      if (!answer.properties->volume)
        answer.properties->volume.emplace();
    } catch (const sdbus::Error&) {
    }
    if (!answer.properties) {
      answer.failure =
          Failure{CallFailure::Refused,
                  errorInfoOf("org.freedesktop.DBus.Error.InvalidSignature",
                              "The player's properties could not be read.", CallFailure::Refused)};
    }
  }
  if (auto probe = probes_.find(owner); probe != probes_.end()) {
    // A silent player is asked again; one that answered, even with an error, is alive.
    if (answer.failure && answer.failure->kind == CallFailure::TimedOut) {
      probe->second.due = now_() + probe->second.every;
    } else {
      probes_.erase(probe);
    }
  }
  --callsOut_[owner];
  publish(std::move(answer));
}

void BusThread::sendCall(const std::string& owner, std::uint64_t token, const PlayerCall& call) {
  const Clock::time_point sentAt = now_();
  try {
    auto& proxy = proxyFor(owner);
    // Volume is a property: it is written with Properties.Set, as a double.
    const bool setsVolume = call.method == "SetVolume";
    const bool readsIdentity = call.method == "ReadIdentity";
    auto message =
        setsVolume || readsIdentity
            ? proxy.createMethodCall(kPropertiesInterface, setsVolume ? "Set" : "GetAll")
            : proxy.createMethodCall(call.method == "Raise" ? kRootInterface : kPlayerInterface,
                                     call.method);
    if (readsIdentity) {
      message << std::string(kRootInterface);
    } else if (setsVolume) {
      message << std::string(kPlayerInterface) << std::string("Volume")
              << sdbus::Variant(call.volume);
    } else if (call.method == "SetPosition") {
      message << sdbus::ObjectPath(call.trackId.value_or("/")) << call.microseconds;
    } else if (call.method == "Seek") {
      message << call.microseconds;
    }
    proxy.callMethod(
        message,
        [this, owner, token, sentAt, readsIdentity](sdbus::MethodReply& reply,
                                                    const sdbus::Error* error) {
          guarded("reply", reported_["reply"], [&] {
            --callsOut_[owner];
            if (readsIdentity) {
              publish(identityNews(owner, token, failureOf(error, sentAt), reply));
            } else {
              publish(CommandNews{owner, token, failureOf(error, sentAt)});
            }
          });
        },
        microsecondsOf(settings_.silence));
    ++callsOut_[owner];
  } catch (const sdbus::Error& error) {
    publish(CommandNews{owner, token,
                        Failure{CallFailure::Refused, errorInfoOf(error, CallFailure::Refused)}});
  }
}

void BusThread::serveRequests() {
  std::vector<Request> requests;
  {
    std::lock_guard lock(mutex_);
    requests.swap(requests_);
  }
  for (Request& request : requests) {
    if (!connection_) {
      // No bus: nothing can be asked, and whoever waits is told so at once.
      const Failure gone{CallFailure::Gone,
                         errorInfoOf("org.freedesktop.DBus.Error.Disconnected",
                                     "There is no session bus.", CallFailure::Gone)};
      if (request.kind == Request::Kind::GetAll)
        publish(AnswerNews{request.owner, {request.token}, std::nullopt, gone, now_()});
      if (request.kind == Request::Kind::Call)
        publish(CommandNews{request.owner, request.token, gone});
      continue;
    }
    switch (request.kind) {
      case Request::Kind::GetAll:
        sendGetAll(request.owner, {request.token});
        break;
      case Request::Kind::Probe:
        probes_[request.owner] = Probe{now_() + request.first, request.every};
        break;
      case Request::Kind::Call:
        sendCall(request.owner, request.token, request.call);
        break;
    }
  }
}

void BusThread::sendDueProbes() {
  const auto now = now_();
  for (auto& [owner, probe] : probes_) {
    if (probe.due > now)
      continue;
    // Until its answer (or time-out) sets the next one.
    probe.due = Clock::time_point::max();
    sendGetAll(owner, {});
  }
}

void BusThread::sweepProxies() {
  // A proxy goes once nothing is on its way to its player and nothing is planned.
  for (auto proxy = proxies_.begin(); proxy != proxies_.end();) {
    const std::string& owner = proxy->first;
    const auto out = callsOut_.find(owner);
    const bool idle = out == callsOut_.end() || out->second <= 0;
    if (idle && !probes_.count(owner) && !outstanding_.count(owner)) {
      callsOut_.erase(owner);
      proxy = proxies_.erase(proxy);
    } else {
      ++proxy;
    }
  }
}

int BusThread::pollTimeoutMs(int busTimeoutMs) {
  if (probes_.empty())
    return busTimeoutMs;
  auto next = Clock::time_point::max();
  for (const auto& [owner, probe] : probes_) next = std::min(next, probe.due);
  if (next == Clock::time_point::max())
    return busTimeoutMs;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(next - now_()).count();
  const int probeTimeout = static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60'000));
  return busTimeoutMs < 0 ? probeTimeout : std::min(busTimeoutMs, probeTimeout);
}

void BusThread::run() {
  auto retryWait = settings_.reconnectFirst;
  auto nextAttempt = Clock::now();
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        break;
    }
    if (!connection_ && Clock::now() >= nextAttempt) {
      if (connect()) {
        if (everConnected_ || lossReported_) {
          if (lossReported_)
            std::fprintf(stderr, "melobar: the session bus is back\n");
          publish(BusNews{true});
        }
        everConnected_ = true;
        lossReported_ = false;
        retryWait = settings_.reconnectFirst;
      } else {
        nextAttempt = Clock::now() + retryWait;
        retryWait = std::min(retryWait * 2, settings_.reconnectLast);
      }
    }
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
    int timeout = 0;
    try {
      serveRequests();
      if (connection_) {
        sendDueProbes();
        for (int i = 0; i < kMessagesPerRound && connection_->processPendingRequest(); ++i) {
        }
        sweepProxies();
        const auto data = connection_->getEventLoopPollData();
        fds[1] = {data.fd, data.events, 0};
        timeout = pollTimeoutMs(data.getPollTimeout());
      } else {
        timeout = static_cast<int>(std::max<std::int64_t>(
            0, std::chrono::ceil<std::chrono::milliseconds>(nextAttempt - Clock::now()).count()));
      }
    } catch (const std::exception& error) {
      disconnect(error.what());
      nextAttempt = Clock::now() + retryWait;
      continue;
    }
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
      std::fprintf(stderr, "melobar: MPRIS thread cannot wait: %s\n", std::strerror(errno));
      break;
    }
    if (fds[0].revents & POLLIN) {
      std::uint64_t count = 0;
      [[maybe_unused]] auto got = ::read(wakeFd_, &count, sizeof count);
    }
    if (connection_ && (fds[1].revents & (POLLHUP | POLLERR))) {
      // The daemon closed the socket: read what is left, which ends in the library's error.
      try {
        while (connection_->processPendingRequest()) {
        }
        disconnect("the connection was closed");
      } catch (const std::exception& error) {
        disconnect(error.what());
      }
      nextAttempt = Clock::now() + retryWait;
    }
  }
  proxies_.clear();
  busProxy_.reset();
  matches_.clear();
  connection_.reset();
}

}  // namespace platform::mpris
