/*
 * Decides which bus names count as players, records what is known of them, and picks the one to
 * talk to. PlayerFilter turns the given names into full stems and is asked by ownerChanged(), the
 * one place that adds entries. Playback changes and probe results then update an entry, and
 * chosen() ranks the entries by ticks of clock_, so a change takes effect at the next chosen()
 * call. The pin is kept by name beside the entries and is dropped when that name loses or changes
 * its owner.
 */
#include "PlayerDirectory.h"

#include <algorithm>
#include <string_view>
#include <tuple>

namespace platform::mpris {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// ".instanceN", ".instance-N" or ".instance_N", as players that run several instances write
// it (vlc.instance4242, Celluloid.instance-1, firefox.instance_1_84): N digits, which may be
// broken by further "_".
bool isInstanceSuffix(std::string_view text) {
  constexpr std::string_view kInstance = ".instance";
  if (!text.starts_with(kInstance)) {
    return false;
  }
  text.remove_prefix(kInstance.size());
  if (!text.empty() && (text.front() == '-' || text.front() == '_')) {
    text.remove_prefix(1);
  }
  // After the separator, ".instance_1_84" leaves "1_84", which passes; "1_" or an empty rest
  // fails, since both ends must be digits.
  if (text.empty() || !isDigit(text.front()) || !isDigit(text.back())) {
    return false;
  }
  return std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c) || c == '_'; });
}

// playerctl's own proxy, which repeats whichever player it last saw: following it would show
// every player twice, and a player that has quit as still playing.
constexpr std::string_view kPlayerctld = "org.mpris.MediaPlayer2.playerctld";

bool isInstanceOf(std::string_view busName, std::string_view stem) {
  return busName.starts_with(stem) && isInstanceSuffix(busName.substr(stem.size()));
}

// The bus name a player's name stands for, with or without the prefix given.
std::string stemOf(const std::string& playerName) {
  const std::string_view prefix = kMprisPrefix;
  return playerName.starts_with(prefix) ? playerName : std::string(prefix) + playerName;
}

bool isNamed(std::string_view busName, std::string_view stem) {
  return busName == stem || isInstanceOf(busName, stem);
}

}  // namespace

Playback playbackOf(const std::string& status) {
  if (status == "Playing")
    return Playback::Playing;
  if (status == "Paused")
    return Playback::Paused;
  if (status == "Stopped")
    return Playback::Stopped;
  return Playback::Unknown;
}

PlayerFilter::PlayerFilter(std::optional<std::string> playerName) {
  // An empty name counts as none, which leaves stem_ unset and so admits players of any name.
  if (!playerName || playerName->empty())
    return;
  stem_ = stemOf(*playerName);
}

PlayerFilter::PlayerFilter(std::optional<std::string> playerName,
                           const std::vector<std::string>& ignoredNames)
    : PlayerFilter(std::move(playerName)) {
  for (const std::string& name : ignoredNames) {
    if (!name.empty())
      ignoredStems_.push_back(stemOf(name));
  }
}

bool PlayerFilter::matches(const std::string& busName) const {
  if (busName.rfind(kMprisPrefix, 0) != 0 || busName.size() == std::string(kMprisPrefix).size()) {
    return false;
  }
  if (busName == kPlayerctld || isInstanceOf(busName, kPlayerctld)) {
    return false;
  }
  // Checked before the wanted name, so a player both asked for and ignored is refused.
  if (std::any_of(ignoredStems_.begin(), ignoredStems_.end(),
                  [&](const std::string& stem) { return isNamed(busName, stem); })) {
    return false;
  }
  if (!stem_)
    return true;
  return busName == *stem_ || isInstanceOf(busName, *stem_);
}

std::string playerNameOf(const std::string& busName) {
  std::string_view name = busName;
  if (name.starts_with(kMprisPrefix))
    name.remove_prefix(std::string_view(kMprisPrefix).size());
  // The last ".instance" is taken, and cut only when a valid number follows: "vlc.instance42"
  // gives "vlc", "app.instance" stays. A name that begins with it is kept whole, so the cut cannot
  // leave an empty name.
  const std::size_t instance = name.rfind(".instance");
  if (instance != std::string_view::npos && instance > 0 && isInstanceSuffix(name.substr(instance)))
    name = name.substr(0, instance);
  return std::string(name);
}

PlayerDirectory::PlayerDirectory(PlayerFilter filter) : filter_(std::move(filter)) {}

// The pointer goes into entries_, so it must not be kept once an entry is added or removed.
PlayerEntry* PlayerDirectory::findMutable(const std::string& busName) {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const PlayerEntry& entry) { return entry.busName == busName; });
  return found == entries_.end() ? nullptr : &*found;
}

const PlayerEntry* PlayerDirectory::find(const std::string& busName) const {
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const PlayerEntry& entry) { return entry.busName == busName; });
  return found == entries_.end() ? nullptr : &*found;
}

std::vector<PlayerEntry*> PlayerDirectory::byOwner(const std::string& owner) {
  std::vector<PlayerEntry*> found;
  for (PlayerEntry& entry : entries_) {
    if (entry.owner == owner)
      found.push_back(&entry);
  }
  return found;
}

void PlayerDirectory::setPlayback(PlayerEntry& entry, Playback playback) {
  // Ticking first keeps 0 free to mean never. A start at tick 5 sets playingSince and lastPlayed
  // to 5; Playing told again at 6 moves just lastPlayed; a pause at 8 gives playingSince 0 and
  // lastPlayed 8.
  ++clock_;
  const bool wasPlaying = entry.playback == Playback::Playing;
  if (playback == Playback::Playing && !wasPlaying)
    entry.playingSince = clock_;
  if (playback != Playback::Playing)
    entry.playingSince = 0;
  if (playback == Playback::Playing || wasPlaying)
    entry.lastPlayed = clock_;
  entry.playback = playback;
}

bool PlayerDirectory::ownerChanged(const std::string& busName, const std::string& newOwner) {
  if (!filter_.matches(busName))
    return false;
  if (newOwner.empty()) {
    std::erase_if(entries_, [&](const PlayerEntry& entry) { return entry.busName == busName; });
    if (pinned_ == busName)
      pinned_.reset();
    return true;
  }
  PlayerEntry* entry = findMutable(busName);
  // An owner told again changes nothing, so playback, cache and pin survive a repeat.
  if (entry && entry->owner == newOwner)
    return false;
  if (pinned_ == busName)
    pinned_.reset();
  // A new owner is a new player behind the same name: nothing known about it carries over.
  PlayerEntry fresh;
  fresh.busName = busName;
  fresh.owner = newOwner;
  fresh.appeared = ++clock_;
  if (entry) {
    *entry = std::move(fresh);
  } else {
    entries_.push_back(std::move(fresh));
  }
  return true;
}

bool PlayerDirectory::playbackChanged(const std::string& owner, Playback playback) {
  bool concerned = false;
  for (PlayerEntry& entry : entries_) {
    if (entry.owner != owner)
      continue;
    setPlayback(entry, playback);
    concerned = true;
  }
  return concerned;
}

bool PlayerDirectory::allHeardFrom() const {
  // True for an empty directory as well.
  return std::all_of(entries_.begin(), entries_.end(),
                     [](const PlayerEntry& entry) { return entry.heardFrom; });
}

bool PlayerDirectory::markNotAnswering(const std::string& busName) {
  PlayerEntry* entry = findMutable(busName);
  // Set before the early return: a new entry is not answering yet, so its first failure returns
  // false but must still count for allHeardFrom().
  if (entry)
    entry->heardFrom = true;
  if (!entry || !entry->answering)
    return false;
  entry->answering = false;
  return true;
}

bool PlayerDirectory::markAnswering(const std::string& busName, Playback playback) {
  PlayerEntry* entry = findMutable(busName);
  if (!entry)
    return false;
  const bool changed = !entry->answering || entry->playback != playback;
  entry->answering = true;
  entry->heardFrom = true;
  // An unchanged state is not passed on, so a repeated probe of a playing player does not advance
  // lastPlayed, as a repeated playbackChanged() does.
  if (entry->playback != playback)
    setPlayback(*entry, playback);
  return changed;
}

bool PlayerDirectory::pin(const std::string& busName) {
  if (!find(busName))
    return false;
  pinned_ = busName;
  return true;
}

const PlayerEntry* PlayerDirectory::chosen() const {
  if (pinned_) {
    // A silent pinned player is passed over but stays pinned, so it is chosen again once it
    // answers.
    if (const PlayerEntry* entry = find(*pinned_); entry && entry->answering)
      return entry;
  }
  const PlayerEntry* best = nullptr;
  // Larger is better: playing and latest to start, then latest to play, then first to appear.
  auto rank = [](const PlayerEntry& entry) {
    // Tuples compare left to right. A player playing since tick 9 beats a paused one that last
    // played at 12; if neither has ever played, ~appeared turns the smaller of 1 and 2 into the
    // larger value, so the first to appear wins.
    return std::make_tuple(entry.playingSince, entry.lastPlayed, ~entry.appeared);
  };
  for (const PlayerEntry& entry : entries_) {
    if (!entry.answering)
      continue;
    if (!best || rank(entry) > rank(*best))
      best = &entry;
  }
  return best;
}

}  // namespace platform::mpris
