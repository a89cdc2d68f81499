#include "MprisBackend.h"

#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>
#include <map>

#include "platform/RunLoop.h"

namespace platform::mpris {

namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";

using Clock = std::chrono::steady_clock;
// The bus daemon itself answers at once; this only guards against a wedged session bus.
constexpr std::chrono::seconds kBusTimeout{1};
// Failing again within this time of coming back counts as a relapse; probes wait at most
// 2^(kMaxStrikes-1) intervals (16 s with the standard interval).
constexpr std::chrono::seconds kRelapse{30};
constexpr int kMaxStrikes = 5;

}  // namespace

BackendSettings BackendSettings::standard() {
  // mpv answers a property read in 0.3-0.4 ms; changing tracks on a machine under a load of 23,
  // its slowest of 10 000 reads took 14 ms. 200 ms leaves more than ten times that and is
  // still too short to be seen as a frozen bar. A refresh waits 200 ms in all; a call that
  // finds the budget spent still gets 20 ms. Refreshes are 0.8 s apart at the least, so 50 ms
  // of quiet starts a new one. A player that stopped answering is asked again once a second.
  using std::chrono::milliseconds;
  return {{milliseconds(200), milliseconds(20), milliseconds(50)}, milliseconds(1000)};
}

// What the D-Bus thread's news is handed to: touched only on the main thread.
struct MprisBackend::MainSide : std::enable_shared_from_this<MainSide> {
  explicit MainSide(PlayerFilter filter, std::chrono::milliseconds interval)
      : directory(std::move(filter)), probeInterval(interval) {}

  PlayerDirectory directory;
  std::function<void()> changeHandler;
  bool changeQueued = false;
  BusWatcher* watcher = nullptr;
  std::chrono::milliseconds probeInterval;

  // An overloaded player may answer a probe and then fail the next refresh again. Each time it
  // fails soon after coming back, it waits twice as long before the next probe, so that it
  // cannot hold the main thread refresh after refresh.
  struct Strikes {
    int count = 0;
    Clock::time_point recovered{};
  };
  std::map<std::string, Strikes> strikes;

  void stoppedAnswering(const std::string& busName) {
    directory.markNotAnswering(busName);
    Strikes& record = strikes[busName];
    const bool soonAfterRecovering = record.count > 0 && Clock::now() - record.recovered < kRelapse;
    record.count = soonAfterRecovering ? std::min(record.count + 1, kMaxStrikes) : 1;
    if (watcher)
      watcher->probe(busName, probeInterval * (1 << (record.count - 1)));
  }

  // Several signals come in a burst (mpv sends Metadata and PlaybackStatus apart): the handler
  // runs once, after all the news already queued.
  void announceChange() {
    if (changeQueued)
      return;
    changeQueued = true;
    dispatchAsyncMain([weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self)
        return;
      self->changeQueued = false;
      if (auto handler = self->changeHandler)
        handler();
    });
  }

  void ownerChanged(const std::string& busName, const std::string& newOwner) {
    if (!directory.ownerChanged(busName, newOwner))
      return;
    strikes.erase(busName);  // a new player, or none
    // A new player's state is learnt off the main thread.
    if (!newOwner.empty() && watcher)
      watcher->probe(busName);
    announceChange();
  }

  void propertiesChanged(const BusWatcher::PropertiesChange& change) {
    bool concerned = false;
    if (change.playbackStatus) {
      concerned = directory.playbackChanged(change.sender, playbackOf(*change.playbackStatus));
    }
    if (change.metadata)
      concerned = directory.metadataChanged(change.sender) || concerned;
    if (concerned)
      announceChange();
  }

  void probed(const BusWatcher::ProbeResult& result) {
    if (result.gone) {
      strikes.erase(result.busName);
      return;  // NameOwnerChanged says so as well, and removes it
    }
    if (auto record = strikes.find(result.busName); record != strikes.end()) {
      record->second.recovered = Clock::now();
    }
    if (directory.markAnswering(result.busName, playbackOf(result.playbackStatus.value_or("")))) {
      announceChange();
    }
  }
};

MprisBackend::MprisBackend(const MprisOptions& options, BackendSettings settings)
    : connection_(sdbus::createSessionBusConnection()),
      budget_(settings.limits),
      main_(std::make_shared<MainSide>(PlayerFilter(options.playerName), settings.probeInterval)) {
  std::weak_ptr<MainSide> weak = main_;
  // Each piece of news is copied into a block for the main thread; a block that runs after
  // the backend is gone finds nobody and does nothing.
  BusWatcher::Handlers handlers{[weak](const std::string& busName, const std::string& newOwner) {
                                  dispatchAsyncMain([weak, busName, newOwner] {
                                    if (auto self = weak.lock())
                                      self->ownerChanged(busName, newOwner);
                                  });
                                },
                                [weak](const BusWatcher::PropertiesChange& change) {
                                  dispatchAsyncMain([weak, change] {
                                    if (auto self = weak.lock())
                                      self->propertiesChanged(change);
                                  });
                                },
                                [weak](const BusWatcher::ProbeResult& result) {
                                  dispatchAsyncMain([weak, result] {
                                    if (auto self = weak.lock())
                                      self->probed(result);
                                  });
                                }};
  watcher_ = std::make_unique<BusWatcher>(
      sdbus::createSessionBusConnection(), std::move(handlers),
      BusWatcher::Probing{settings.limits.bound, settings.probeInterval});
  main_->watcher = watcher_.get();
  // The watcher listens already, so a player that comes or goes during the scan is not lost.
  scan();
}

MprisBackend::~MprisBackend() {
  watcher_.reset();
  main_->watcher = nullptr;
}

void MprisBackend::scan() {
  auto bus = sdbus::createProxy(*connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  std::vector<std::string> names;
  bus->callMethod("ListNames")
      .onInterface("org.freedesktop.DBus")
      .withTimeout(kBusTimeout)
      .storeResultsTo(names);
  for (const std::string& name : names) {
    if (!main_->directory.filter().matches(name))
      continue;
    std::string owner;
    try {
      bus->callMethod("GetNameOwner")
          .onInterface("org.freedesktop.DBus")
          .withTimeout(kBusTimeout)
          .withArguments(name)
          .storeResultsTo(owner);
    } catch (const sdbus::Error&) {
      continue;  // gone since the list was made
    }
    main_->directory.ownerChanged(name, owner);
    std::optional<Failure> failure;
    // A player that does not answer here is marked and probed by getProperty.
    if (auto status = getProperty(name, "PlaybackStatus", &failure)) {
      main_->directory.markAnswering(name, playbackOf(textOf(*status).value_or("")));
    }
  }
}

bool MprisBackend::isRunning() {
  // Replies that came too late queue up on this connection; let them go.
  try {
    for (int i = 0; i < 64 && connection_->processPendingRequest(); ++i) {
    }
  } catch (const sdbus::Error&) {
  }
  return main_->directory.chosen() != nullptr;
}

std::optional<std::string> MprisBackend::chosenPlayer() const {
  const PlayerEntry* player = main_->directory.chosen();
  if (!player)
    return std::nullopt;
  return player->busName;
}

void MprisBackend::setChangeHandler(std::function<void()> handler) {
  main_->changeHandler = std::move(handler);
}

sdbus::IProxy& MprisBackend::proxyFor(const std::string& busName) {
  if (!proxy_ || proxyName_ != busName) {
    proxy_ = sdbus::createProxy(*connection_, busName, kObjectPath);
    proxyName_ = busName;
  }
  return *proxy_;
}

std::optional<sdbus::MethodReply> MprisBackend::call(const std::string& busName,
                                                     sdbus::MethodCall& message,
                                                     std::optional<Failure>* failure) {
  const auto timeout = budget_.nextTimeout();
  const auto start = Clock::now();
  try {
    auto reply = proxyFor(busName).callMethod(message, static_cast<std::uint64_t>(timeout.count()));
    budget_.callEnded();
    return reply;
  } catch (const sdbus::Error& error) {
    budget_.callEnded();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    const CallFailure kind = classify(error, elapsed, timeout);
    if (kind != CallFailure::Refused) {
      // Not running until it answers again: the rest of this refresh costs nothing.
      main_->stoppedAnswering(busName);
    }
    *failure = Failure{errorInfoOf(error, kind), kind};
    return std::nullopt;
  }
}

std::optional<sdbus::Variant> MprisBackend::getProperty(const std::string& busName,
                                                        const char* property,
                                                        std::optional<Failure>* failure) {
  try {
    auto message = proxyFor(busName).createMethodCall(kPropertiesInterface, "Get");
    message << std::string(kPlayerInterface) << std::string(property);
    auto reply = call(busName, message, failure);
    if (!reply)
      return std::nullopt;
    sdbus::Variant value;
    *reply >> value;
    return value;
  } catch (const sdbus::Error& error) {
    // The reply could not be read: the player answered, but nothing usable.
    *failure = Failure{errorInfoOf(error, CallFailure::Refused), CallFailure::Refused};
    return std::nullopt;
  }
}

ScriptOutcome MprisBackend::outcomeOf(const Failure& failure) const {
  // A player that had already gone before the call is what the script's guard would have seen:
  // not running, no answer and nothing to report. Every other failure is reported.
  const auto* number = failure.info.find("number");
  if (failure.kind == CallFailure::NotAnswering && number &&
      std::get<std::int64_t>(*number) == -600) {
    return ScriptOutcome::noText();
  }
  return ScriptOutcome::failure(failure.info);
}

namespace {

ScriptOutcome textOutcome(const std::optional<std::string>& text) {
  return text ? ScriptOutcome::text(*text) : ScriptOutcome::noText();
}

Metadata metadataOf(const sdbus::Variant& value) {
  // A player sending Metadata of another type has, as far as anyone can tell, none.
  if (value.peekValueType() != "a{sv}")
    return {};
  return value.get<Metadata>();
}

}  // namespace

ScriptOutcome MprisBackend::query(const std::string& busName, const PlayerRequest& request) {
  std::optional<Failure> failure;
  const bool wantsMetadata = request.command != PlayerCommand::GetPlayerState &&
                             request.command != PlayerCommand::GetPosition;
  const char* property = request.command == PlayerCommand::GetPlayerState ? "PlaybackStatus"
                         : wantsMetadata                                  ? "Metadata"
                                                                          : "Position";
  auto value = getProperty(busName, property, &failure);
  if (!value)
    return outcomeOf(*failure);
  try {
    switch (request.command) {
      case PlayerCommand::GetPlayerState:
        return ScriptOutcome::text(stateCode(textOf(*value)));
      case PlayerCommand::GetPosition: {
        auto microseconds = numberOf(*value);
        return textOutcome(microseconds ? secondsText(*microseconds) : std::nullopt);
      }
      case PlayerCommand::GetTitle:
        return textOutcome(metadataText(metadataOf(*value), "xesam:title"));
      case PlayerCommand::GetArtist:
        return textOutcome(metadataText(metadataOf(*value), "xesam:artist"));
      case PlayerCommand::GetArtworkUrl:
        return textOutcome(metadataText(metadataOf(*value), "mpris:artUrl"));
      case PlayerCommand::GetDuration: {
        auto microseconds = metadataNumber(metadataOf(*value), "mpris:length");
        return textOutcome(microseconds ? millisecondsText(*microseconds) : std::nullopt);
      }
      default:
        return ScriptOutcome::noText();
    }
  } catch (const sdbus::Error&) {
    // A value that claims one type and holds another reads as no value.
    return ScriptOutcome::noText();
  }
}

ScriptOutcome MprisBackend::command(const std::string& busName, const char* method) {
  std::optional<Failure> failure;
  auto message = proxyFor(busName).createMethodCall(kPlayerInterface, method);
  if (!call(busName, message, &failure))
    return outcomeOf(*failure);
  return ScriptOutcome::noText();
}

ScriptOutcome MprisBackend::setPosition(const std::string& busName, double seconds) {
  const std::optional<std::int64_t> target = microsecondsOf(seconds);
  if (!target) {
    return ScriptOutcome::failure(ErrorInfo::withMessage("Position out of range.", -50));
  }
  std::optional<Failure> failure;
  auto metadata = getProperty(busName, "Metadata", &failure);
  if (!metadata)
    return outcomeOf(*failure);
  std::optional<std::string> trackId;
  try {
    trackId = usableTrackId(metadataOf(*metadata));
  } catch (const sdbus::Error&) {
  }
  if (trackId) {
    auto message = proxyFor(busName).createMethodCall(kPlayerInterface, "SetPosition");
    message << sdbus::ObjectPath(*trackId) << *target;
    if (!call(busName, message, &failure))
      return outcomeOf(*failure);
    return ScriptOutcome::noText();
  }
  // No track id to name: seek by the distance from where the player is.
  auto position = getProperty(busName, "Position", &failure);
  if (!position)
    return outcomeOf(*failure);
  std::optional<double> current;
  try {
    current = numberOf(*position);
  } catch (const sdbus::Error&) {
  }
  const std::optional<std::int64_t> now = current ? microsecondsOf(*current / 1e6) : std::nullopt;
  if (!now)
    return ScriptOutcome::failure(ErrorInfo::withMessage("No position to seek from.", -1));
  auto message = proxyFor(busName).createMethodCall(kPlayerInterface, "Seek");
  message << (*target - *now);
  if (!call(busName, message, &failure))
    return outcomeOf(*failure);
  return ScriptOutcome::noText();
}

ScriptOutcome MprisBackend::perform(const PlayerRequest& request) {
  const PlayerEntry* player = main_->directory.chosen();
  if (!player)
    return ScriptOutcome::noText();
  const std::string busName = player->busName;
  try {
    switch (request.command) {
      case PlayerCommand::Play:
        return command(busName, "Play");
      case PlayerCommand::Pause:
        return command(busName, "Pause");
      case PlayerCommand::NextTrack:
        return command(busName, "Next");
      case PlayerCommand::PreviousTrack:
        return command(busName, "Previous");
      case PlayerCommand::SetPosition:
        return setPosition(busName, request.position);
      default:
        return query(busName, request);
    }
  } catch (const sdbus::Error& error) {
    // Building a message failed (a bus name the library rejects, for one).
    return ScriptOutcome::failure(errorInfoOf(error, CallFailure::Refused));
  }
}

}  // namespace platform::mpris
