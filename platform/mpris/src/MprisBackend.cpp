#include "MprisBackend.h"

#include <algorithm>
#include <map>
#include <set>

#include "MprisValues.h"

namespace platform::mpris {

BackendSettings BackendSettings::standard() {
  using std::chrono::milliseconds;
  BackendSettings settings;
  // A refresh waits the common bound for its GetAll; a slower player is answered from what it
  // last reported.
  settings.limits = CallBudget::refreshLimits();
  // Long enough for a player busy loading a track, short enough that a stopped player turns the
  // bar to its icon within a tick or two.
  settings.silence = milliseconds(3000);
  settings.probing = {milliseconds(1000), milliseconds(30000), 5};
  // At most five posts a second: a storm of changes costs five refreshes a second, and the
  // latest state shows within 0.2 s of its end.
  settings.postPeriod = 0.2;
  // A healthy player answers in a millisecond; one still starting up gets a second.
  settings.startupBound = milliseconds(1000);
  // A player that announces its changes is read again twice a minute: what it never announces
  // (Volume, for mpv) is at most that old, and one that stopped announcing is found out.
  settings.resyncEvery = milliseconds(30000);
  settings.bus = {settings.silence, milliseconds(1000), milliseconds(250), milliseconds(4000)};
  return settings;
}

namespace {

// The script service's number for an argument out of range.
constexpr std::int64_t kOutOfRange = -50;
constexpr std::int64_t kOtherNumber = -1;
constexpr std::int64_t kNoSuchObject = -1728;

ScriptOutcome textOutcome(const std::optional<std::string>& text) {
  return text ? ScriptOutcome::text(*text) : ScriptOutcome::noText();
}

// org.mpris.MediaPlayer2.vlc.instance42 is vlc.instance42, as --player takes it.
std::string shortName(const std::string& busName) {
  const std::string_view prefix = kMprisPrefix;
  return busName.starts_with(prefix) ? busName.substr(prefix.size()) : busName;
}

bool isReported(CallFailure kind) {
  // A player already gone is what the script's guard would have seen: not running, no answer
  // and nothing to report. A time-out within a refresh only means "answer from the cache".
  return kind == CallFailure::Refused || kind == CallFailure::WentAway;
}

}  // namespace

// Everything the main thread knows, fed by the D-Bus thread's news in the order it came.
struct MprisBackend::MainSide : std::enable_shared_from_this<MainSide> {
  MainSide(PlayerFilter filter, const BackendSettings& settings)
      : directory(std::move(filter)),
        backoff(settings.probing),
        throttle(settings.postPeriod),
        now(settings.now),
        probeInterval(settings.probing.interval),
        startupBound(settings.startupBound) {}

  PlayerDirectory directory;
  FailureLog failures;
  RelapseBackoff backoff;
  PostThrottle throttle;
  std::function<Clock::time_point()> now;
  std::chrono::milliseconds probeInterval;
  BusThread* bus = nullptr;
  std::function<void()> changeHandler;
  std::shared_ptr<Timer> postTimer;
  // The chosen player fell silent, or a command to it failed: its one error line goes with the
  // next query.
  std::optional<ErrorInfo> pendingReport;
  // The call the main thread waits for, and how it ended.
  std::uint64_t awaited = 0;
  bool awaitedDone = false;
  std::optional<Failure> awaitedFailure;
  // The commands sent and not answered yet (their answers are not waited for).
  std::set<std::uint64_t> commandsOut;
  // The start: the scan is over once StartupNews came; settled once its players were heard.
  std::chrono::milliseconds startupBound;
  bool scanEnded = false;
  bool settled = false;
  std::vector<std::function<void()>> settledHandlers;
  std::shared_ptr<Timer> settleTimer;
  std::shared_ptr<Timer> gapTimer;
  // Each player's root properties by owner, read once when first asked for.
  std::map<std::string, PlayerIdentity> identities;

  void drain() {
    if (!bus)
      return;
    for (News& news : bus->news().take()) {
      std::visit([this](auto& item) { apply(item); }, news);
    }
    if (scanEnded && !settled && directory.allHeardFrom())
      settle();
  }

  void settle() {
    if (std::exchange(settled, true))
      return;
    if (settleTimer)
      settleTimer->invalidate();
    for (auto& handler : std::exchange(settledHandlers, {})) dispatchAsyncMain(std::move(handler));
  }

  // Waits for the answer to `token` until `deadline`, then takes in all news so far.
  bool await(std::uint64_t token, Clock::time_point deadline) {
    awaited = token;
    awaitedDone = false;
    awaitedFailure.reset();
    bus->news().waitFor(
        [token](const News& news) {
          if (const auto* answer = std::get_if<AnswerNews>(&news)) {
            return std::find(answer->tokens.begin(), answer->tokens.end(), token) !=
                   answer->tokens.end();
          }
          const auto* command = std::get_if<CommandNews>(&news);
          return command && command->token == token;
        },
        deadline);
    drain();
    awaited = 0;
    return awaitedDone;
  }

  void announceChange() {
    const double clock = RunLoop::main().now();
    const auto when = throttle.news(clock);
    if (!when)
      return;
    auto post = [weak = weak_from_this()] {
      auto self = weak.lock();
      if (!self)
        return;
      self->throttle.posted(RunLoop::main().now());
      if (auto handler = self->changeHandler)
        handler();
    };
    // Never inside the call that brought the news: observers re-read the player themselves.
    if (*when <= clock) {
      dispatchAsyncMain(std::move(post));
    } else {
      postTimer = Timer::scheduledTimer(*when - clock, std::move(post), false);
    }
  }

  void apply(const OwnerNews& news) {
    const PlayerEntry* before = directory.find(news.busName);
    const bool wasCandidate = before && before->answering;
    if (!directory.ownerChanged(news.busName, news.newOwner))
      return;
    // A new player, or none: nothing of the old one's record carries over.
    failures.answered(news.busName);
    backoff.forget(news.busName);
    if (!news.newOwner.empty())
      bus->probe(news.newOwner, std::chrono::milliseconds(0), probeInterval);
    // A new player counts once it answers, and is announced then: a post now would show
    // nothing new, and hold back the one that shows its track.
    if (wasCandidate)
      announceChange();
  }

  void apply(const StartupNews&) {
    scanEnded = true;
    if (settled)
      return;
    settleTimer = Timer::scheduledTimer(
        std::chrono::duration<double>(startupBound).count(),
        [weak = weak_from_this()] {
          if (auto self = weak.lock())
            self->settle();
        },
        false);
  }

  void apply(const PropertiesNews& news) {
    bool concerned = news.stale || news.update.metadata.has_value();
    std::optional<Clock::time_point> gapEnds;
    bool candidate = false;
    for (PlayerEntry* entry : directory.byOwner(news.sender)) {
      entry->trust.heard(news.at, news.update.metadata &&
                                      isAnotherTrack(entry->cache.track(), *news.update.metadata));
      entry->cache.apply(news.update, news.at);
      candidate = candidate || entry->answering;
      if (const auto until = entry->cache.gapHeldUntil(); until && *until > news.at)
        gapEnds = until;
    }
    if (news.update.playbackStatus)
      concerned = directory.playbackChanged(news.sender, playbackOf(*news.update.playbackStatus)) ||
                  concerned;
    // One that has not answered yet is announced when it does.
    if (!concerned || !candidate)
      return;
    if (gapEnds) {
      // A gap between tracks is shown only if it lasts.
      showGapAt(*gapEnds, news.sender);
      return;
    }
    announceChange();
  }

  // Announces the gap that `owner` reported, once it has been held long enough, unless the
  // player has reported a track again by then.
  void showGapAt(Clock::time_point when, const std::string& owner) {
    const double delay = std::chrono::duration<double>(when - now()).count();
    gapTimer = Timer::scheduledTimer(
        std::max(delay, 0.0),
        [weak = weak_from_this(), owner] {
          auto self = weak.lock();
          if (!self)
            return;
          const auto entries = self->directory.byOwner(owner);
          if (std::any_of(entries.begin(), entries.end(),
                          [](const PlayerEntry* entry) { return entry->cache.inGap(); }))
            self->announceChange();
        },
        false);
  }

  void apply(const SeekedNews& news) {
    for (PlayerEntry* entry : directory.byOwner(news.sender)) {
      entry->trust.heard(news.at, false);
      entry->cache.seeked(news.positionUs, news.at);
    }
  }

  void apply(const AnswerNews& news) {
    if (std::find(news.tokens.begin(), news.tokens.end(), awaited) != news.tokens.end()) {
      awaitedDone = true;
      awaitedFailure = news.failure;
    }
    for (PlayerEntry* entry : directory.byOwner(news.owner)) {
      const std::string busName = entry->busName;
      if (news.properties) {
        entry->trust.answered(entry->cache, *news.properties, news.at);
        entry->cache.apply(*news.properties, news.at);
        answered(busName, entry->cache.playbackStatus().value_or(""));
      } else if (news.failure) {
        failed(busName, news.owner, *news.failure);
      }
    }
  }

  void apply(const CommandNews& news) {
    if (news.token == awaited) {
      awaitedDone = true;
      awaitedFailure = news.failure;
    }
    const bool command = commandsOut.erase(news.token) > 0;
    if (news.identity)
      identities[news.owner] = *news.identity;
    if (!news.failure)
      return;
    for (PlayerEntry* entry : directory.byOwner(news.owner)) {
      const std::string busName = entry->busName;
      // The command's caller had its answer long ago: its error line goes with the next query.
      if (command && isReported(news.failure->kind) &&
          failures.firstOf(busName, news.failure->kind))
        pendingReport = news.failure->info;
      failed(busName, news.owner, *news.failure);
    }
  }

  void apply(const BusNews& news) {
    if (news.connected)
      return;  // the players are found again as their names are listed
    directory.clear();
    pendingReport.reset();
    commandsOut.clear();  // their answers went with the connection
    announceChange();
  }

  void answered(const std::string& busName, const std::string& playbackStatus) {
    failures.answered(busName);
    backoff.answeredAgain(busName, now());
    if (directory.markAnswering(busName, playbackOf(playbackStatus)))
      announceChange();
  }

  void failed(const std::string& busName, const std::string& owner, const Failure& failure) {
    switch (failure.kind) {
      case CallFailure::Refused: {
        // It answered, if only with an error: alive.
        const PlayerEntry* entry = directory.find(busName);
        answeredWithError(busName, entry ? entry->playback : Playback::Unknown);
        break;
      }
      case CallFailure::TimedOut:
        fellSilent(busName, owner, failure);
        break;
      case CallFailure::WentAway:
      case CallFailure::Gone:
        // NameOwnerChanged removes it; until then it is passed over.
        if (directory.markNotAnswering(busName))
          announceChange();
        break;
    }
  }

  void answeredWithError(const std::string& busName, Playback playback) {
    backoff.answeredAgain(busName, now());
    if (directory.markAnswering(busName, playback))
      announceChange();
  }

  void fellSilent(const std::string& busName, const std::string& owner, const Failure& failure) {
    const PlayerEntry* chosen = directory.chosen();
    const bool wasChosen = chosen && chosen->busName == busName;
    // Once it answers again, it is read afresh before its announcements are trusted.
    for (PlayerEntry* entry : directory.byOwner(owner)) entry->trust.forget();
    if (!directory.markNotAnswering(busName))
      return;  // silent already, and probed
    if (wasChosen && failures.firstOf(busName, CallFailure::TimedOut))
      pendingReport = failure.info;
    const auto every = backoff.stoppedAnswering(busName, now());
    bus->probe(owner, every, every);
    announceChange();
  }
};

MprisBackend::MprisBackend(const MprisOptions& options, BackendSettings settings)
    : settings_(std::move(settings)),
      budget_(settings_.limits, settings_.now),
      main_(std::make_shared<MainSide>(PlayerFilter(options.playerName), settings_)) {
  std::weak_ptr<MainSide> weak = main_;
  // The queue had been empty: the main thread takes what came, when its loop next runs. A block
  // that runs after the backend is gone finds nobody and does nothing.
  bus_ = std::make_unique<BusThread>(
      settings_.bus,
      [weak] {
        dispatchAsyncMain([weak] {
          if (auto self = weak.lock())
            self->drain();
        });
      },
      settings_.now);
  main_->bus = bus_.get();
}

MprisBackend::~MprisBackend() {
  bus_.reset();
  main_->bus = nullptr;
}

bool MprisBackend::isRunning() {
  main_->drain();
  return main_->pendingReport || main_->directory.chosen() != nullptr;
}

std::optional<std::string> MprisBackend::chosenPlayer() {
  main_->drain();
  const PlayerEntry* player = main_->directory.chosen();
  if (!player)
    return std::nullopt;
  return player->busName;
}

void MprisBackend::setChangeHandler(std::function<void()> handler) {
  main_->changeHandler = std::move(handler);
}

void MprisBackend::whenStartupSettled(std::function<void()> settled) {
  if (!settled)
    return;
  main_->drain();
  if (main_->settled) {
    settled();
  } else {
    main_->settledHandlers.push_back(std::move(settled));
  }
}

ScriptOutcome MprisBackend::query(const PlayerEntry& chosen, const PlayerRequest& request) {
  bool startsRefresh = false;
  const auto timeout = budget_.nextTimeout(&startsRefresh);
  std::optional<Failure> failure;
  const std::string busName = chosen.busName;
  // A player that announces its changes is answered from them, and read again only now and
  // then and when its track is due to end; one that does not is asked once a refresh.
  if (startsRefresh &&
      chosen.trust.mustAsk(settings_.now(), settings_.resyncEvery, chosen.cache.endsAt())) {
    // The one call of this refresh; the rest of it is answered from what is known.
    main_->await(bus_->getAll(chosen.owner), settings_.now() + timeout);
    failure = main_->awaitedFailure;
  }
  budget_.callEnded();
  if (failure && isReported(failure->kind) && main_->failures.firstOf(busName, failure->kind))
    return ScriptOutcome::failure(failure->info);
  if (main_->pendingReport)
    return ScriptOutcome::failure(*std::exchange(main_->pendingReport, std::nullopt));
  // The news may have changed whom the bridge talks to.
  const PlayerEntry* player = main_->directory.chosen();
  if (!player)
    return ScriptOutcome::noText();
  const PlayerCache& cache = player->cache.shownAt(settings_.now());
  const TrackInfo& track = cache.track();
  switch (request.command) {
    case PlayerCommand::GetPlayerState:
      return ScriptOutcome::text(stateCode(cache.playbackStatus()));
    case PlayerCommand::GetPosition: {
      const auto microseconds = cache.positionUsAt(settings_.now());
      return textOutcome(microseconds ? secondsText(*microseconds) : std::nullopt);
    }
    case PlayerCommand::GetTitle:
      return textOutcome(track.title);
    case PlayerCommand::GetArtist:
      return textOutcome(track.artist);
    case PlayerCommand::GetArtworkUrl:
      return textOutcome(track.artUrl);
    case PlayerCommand::GetDuration:
      return textOutcome(track.lengthUs ? millisecondsText(*track.lengthUs) : std::nullopt);
    case PlayerCommand::GetAlbum:
      return textOutcome(track.album);
    case PlayerCommand::GetSoundVolume:
      return textOutcome(cache.volume() ? std::optional(volumePercentText(*cache.volume()))
                                        : std::nullopt);
    default:
      return ScriptOutcome::noText();
  }
}

ScriptOutcome MprisBackend::command(const PlayerEntry& player, PlayerCall call) {
  // Sent, not awaited: a command costs the main thread nothing however slow the player, and
  // its failure is reported with the query after its answer. What it changed is read by the
  // refresh that follows, whose GetAll the player has after the command.
  main_->commandsOut.insert(bus_->call(player.owner, std::move(call)));
  // That refresh asks the player again rather than answer from what was known before: a
  // quick pause and play must not both read "playing".
  budget_.endRefresh();
  for (PlayerEntry* entry : main_->directory.byOwner(player.owner)) entry->trust.commanded();
  return ScriptOutcome::noText();
}

ScriptOutcome MprisBackend::setPosition(const PlayerEntry& player, double seconds) {
  const std::optional<std::int64_t> target = microsecondsOf(seconds);
  if (!target) {
    return ScriptOutcome::failure(ErrorInfo::withMessage("Position out of range.", kOutOfRange));
  }
  if (const auto& trackId = player.cache.track().trackId)
    return command(player, PlayerCall{"SetPosition", *trackId, *target});
  // No track id to name: seek by the distance from where the player is.
  const auto current = player.cache.positionUsAt(settings_.now());
  const std::optional<std::int64_t> now = current ? microsecondsOf(*current / 1e6) : std::nullopt;
  if (!now) {
    return ScriptOutcome::failure(
        ErrorInfo::withMessage("No position to seek from.", kOtherNumber));
  }
  return command(player, PlayerCall{"Seek", std::nullopt, *target - *now});
}

PlayerIdentity MprisBackend::identityOf(const PlayerEntry& player) {
  if (auto known = main_->identities.find(player.owner); known != main_->identities.end())
    return known->second;
  main_->await(bus_->call(player.owner, PlayerCall{"ReadIdentity", std::nullopt, 0}),
               settings_.now() + settings_.limits.bound);
  if (auto known = main_->identities.find(player.owner); known != main_->identities.end())
    return known->second;
  return {};
}

std::string MprisBackend::playerList() {
  // Names not known yet are asked for all at once, and waited for within one bound.
  std::uint64_t last = 0;
  for (const PlayerEntry& entry : main_->directory.entries()) {
    if (!main_->identities.contains(entry.owner))
      last = bus_->call(entry.owner, PlayerCall{"ReadIdentity", std::nullopt, 0});
  }
  if (last != 0)
    main_->await(last, settings_.now() + settings_.limits.bound);
  std::string lines;
  for (const PlayerEntry& entry : main_->directory.entries()) {
    const std::string name = shortName(entry.busName);
    const auto known = main_->identities.find(entry.owner);
    const std::optional<std::string> identity =
        known != main_->identities.end() ? known->second.identity : std::nullopt;
    if (!lines.empty())
      lines += '\n';
    lines += name + '\t' + identity.value_or(name);
  }
  return lines;
}

ScriptOutcome MprisBackend::follow(const std::string& name) {
  // The same rule as --player's, then a player's own name.
  const PlayerFilter wanted{name};
  const PlayerEntry* found = nullptr;
  for (const PlayerEntry& entry : main_->directory.entries()) {
    const auto known = main_->identities.find(entry.owner);
    if (wanted.matches(entry.busName) ||
        (known != main_->identities.end() && known->second.identity == name)) {
      found = &entry;
      break;
    }
  }
  if (!found) {
    return ScriptOutcome::failure(
        ErrorInfo::withMessage("Can't get player \"" + name + "\".", kNoSuchObject));
  }
  const std::string busName = found->busName;
  main_->directory.pin(busName);
  // Whoever shows the player reads the one now followed.
  main_->announceChange();
  return ScriptOutcome::text(shortName(busName));
}

ScriptOutcome MprisBackend::perform(const PlayerRequest& request) {
  main_->drain();
  if (main_->pendingReport)
    return ScriptOutcome::failure(*std::exchange(main_->pendingReport, std::nullopt));
  // About every player, the followed one or none.
  switch (request.command) {
    case PlayerCommand::GetPlayers:
      return ScriptOutcome::text(playerList());
    case PlayerCommand::FollowPlayer:
      return follow(request.name);
    default:
      break;
  }
  const PlayerEntry* chosen = main_->directory.chosen();
  if (!chosen)
    return ScriptOutcome::noText();
  // The news taken in during a wait may move the entries: what is needed after one is copied
  // before it (not the whole entry, whose Metadata may be large).
  const PlayerEntry& player = *chosen;
  switch (request.command) {
    case PlayerCommand::Play:
      return command(player, PlayerCall{"Play", std::nullopt, 0});
    case PlayerCommand::Pause:
      return command(player, PlayerCall{"Pause", std::nullopt, 0});
    case PlayerCommand::NextTrack:
      return command(player, PlayerCall{"Next", std::nullopt, 0});
    case PlayerCommand::PreviousTrack:
      return command(player, PlayerCall{"Previous", std::nullopt, 0});
    case PlayerCommand::SetPosition:
      return setPosition(player, request.position);
    case PlayerCommand::SetSoundVolume:
      return command(player,
                     PlayerCall{"SetVolume", std::nullopt, 0, volumeOfPercent(request.volume)});
    case PlayerCommand::Activate:
      return command(player, PlayerCall{"Raise", std::nullopt, 0});
    case PlayerCommand::GetName: {
      const PlayerIdentity identity = identityOf(player);
      return textOutcome(identity.identity);
    }
    case PlayerCommand::GetRaisable:
      return ScriptOutcome::text(identityOf(player).canRaise ? "true" : "false");
    case PlayerCommand::GetFollowedPlayer:
      return ScriptOutcome::text(shortName(player.busName));
    default:
      return query(player, request);
  }
}

}  // namespace platform::mpris
