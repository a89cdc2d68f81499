#include "PlayerDirectory.h"

#include <algorithm>
#include <tuple>

namespace platform::mpris {

namespace {

bool isInstanceSuffix(const std::string& text) {
  constexpr std::string_view kInstance = ".instance";
  if (text.size() <= kInstance.size() || text.compare(0, kInstance.size(), kInstance) != 0) {
    return false;
  }
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(kInstance.size()), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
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
  if (!playerName || playerName->empty())
    return;
  const std::string_view prefix = kMprisPrefix;
  std::string stem = playerName->starts_with(prefix) ? std::string() : std::string(prefix);
  stem += *playerName;
  stem_ = std::move(stem);
}

bool PlayerFilter::matches(const std::string& busName) const {
  if (busName.rfind(kMprisPrefix, 0) != 0 || busName.size() == std::string(kMprisPrefix).size()) {
    return false;
  }
  if (!stem_)
    return true;
  if (busName == *stem_)
    return true;
  return busName.rfind(*stem_, 0) == 0 && isInstanceSuffix(busName.substr(stem_->size()));
}

PlayerDirectory::PlayerDirectory(PlayerFilter filter) : filter_(std::move(filter)) {}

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
    return true;
  }
  PlayerEntry* entry = findMutable(busName);
  if (entry && entry->owner == newOwner)
    return false;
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

bool PlayerDirectory::metadataChanged(const std::string& owner) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const PlayerEntry& entry) { return entry.owner == owner; });
}

bool PlayerDirectory::markNotAnswering(const std::string& busName) {
  PlayerEntry* entry = findMutable(busName);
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
  if (entry->playback != playback)
    setPlayback(*entry, playback);
  return changed;
}

const PlayerEntry* PlayerDirectory::chosen() const {
  const PlayerEntry* best = nullptr;
  // Larger is better: playing and latest to start, then latest to play, then first to appear.
  auto rank = [](const PlayerEntry& entry) {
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
