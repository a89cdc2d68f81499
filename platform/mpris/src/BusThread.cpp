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

namespace platform::mpris {

namespace {

// A storm of signals must not keep the thread from sending what the main thread asked for.
constexpr int kMessagesPerRound = 256;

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
    : settings_(settings),
      newsArrived_(std::move(newsArrived)),
      now_(std::move(now)),
      calls_({[this](News news) { publish(std::move(news)); },
              [this](const AnswerNews& answer) {
                probes_.answered(answer.owner,
                                 answer.failure && answer.failure->kind == CallFailure::TimedOut,
                                 now_());
              }},
             settings.silence, now_, guard_),
      subscriptions_([this](News news) { publish(std::move(news)); }, now_, guard_),
      discovery_({[this](const std::string& name, const std::string& oldOwner,
                         const std::string& newOwner) {
                    if (!oldOwner.empty())
                      probes_.forget(oldOwner);
                    publish(OwnerNews{name, newOwner});
                  },
                  [this] { publish(StartupNews{}); }},
                 settings.busTimeout, guard_),
      connection_({[this](sdbus::IConnection& connection) { setUp(connection); },
                   [this] { tearDown(); }, [this] { discovery_.endStartup(); },
                   [this] { publish(BusNews{true}); }, [this] { lost(); }},
                  settings.busTimeout, settings.reconnectFirst, settings.reconnectLast, [this] {
                    std::lock_guard lock(mutex_);
                    return stopping_;
                  }) {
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

void BusThread::setUp(sdbus::IConnection& connection) {
  discovery_.follow(connection);
  subscriptions_.subscribe(connection);
  // The rules are in place: a player that comes or goes during the scan is not lost.
  discovery_.scan(connection);
}

void BusThread::tearDown() {
  // Proxies and rules before the connection they live on.
  calls_.clear();
  discovery_.stop();
  subscriptions_.clear();
}

void BusThread::lost() {
  probes_.clear();
  // Refreshes waiting for a call on the old bus are told at once.
  calls_.dropAll();
  publish(BusNews{false});
  discovery_.endStartup();  // should the bus go during the scan
}

void BusThread::serveRequests() {
  std::vector<Request> requests;
  {
    std::lock_guard lock(mutex_);
    requests.swap(requests_);
  }
  for (Request& request : requests) {
    sdbus::IConnection* connection = connection_.get();
    if (!connection) {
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
        calls_.getAll(*connection, request.owner, {request.token});
        break;
      case Request::Kind::Probe:
        probes_.add(request.owner, now_() + request.first, request.every);
        break;
      case Request::Kind::Call:
        calls_.call(*connection, request.owner, request.token, request.call);
        break;
    }
  }
}

void BusThread::sendDueProbes() {
  for (const std::string& owner : probes_.takeDue(now_()))
    calls_.getAll(*connection_.get(), owner, {});
}

int BusThread::pollTimeoutMs(int busTimeoutMs) {
  const auto next = probes_.nextDue();
  if (!next)
    return busTimeoutMs;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now_()).count();
  const int probeTimeout = static_cast<int>(std::clamp<std::int64_t>(wait, 0, 60'000));
  return busTimeoutMs < 0 ? probeTimeout : std::min(busTimeoutMs, probeTimeout);
}

void BusThread::run() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_)
        break;
    }
    connection_.connectWhenDue();
    pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, 0, 0}};
    int timeout = 0;
    try {
      serveRequests();
      if (sdbus::IConnection* connection = connection_.get()) {
        sendDueProbes();
        for (int i = 0; i < kMessagesPerRound && connection->processPendingRequest(); ++i) {
        }
        calls_.sweep([this](const std::string& owner) { return probes_.has(owner); });
        const auto data = connection->getEventLoopPollData();
        fds[1] = {data.fd, data.events, 0};
        timeout = pollTimeoutMs(data.getPollTimeout());
      } else {
        timeout = connection_.msUntilNextAttempt();
      }
    } catch (const std::exception& error) {
      connection_.lose(error.what());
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
    if (sdbus::IConnection* connection = connection_.get();
        connection && (fds[1].revents & (POLLHUP | POLLERR))) {
      // The daemon closed the socket: read what is left, which ends in the library's error.
      try {
        while (connection->processPendingRequest()) {
        }
        connection_.lose("the connection was closed");
      } catch (const std::exception& error) {
        connection_.lose(error.what());
      }
    }
  }
  connection_.close();
}

}  // namespace platform::mpris
