#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AnnouncementTrust.h"
#include "PlayerCache.h"

// The players on the bus as the main thread knows them, and which one the bridge talks to.
// Pure bookkeeping: fed with what the bus watcher and the calls learn, it never calls D-Bus.
namespace platform::mpris {

inline constexpr const char* kMprisPrefix = "org.mpris.MediaPlayer2.";

enum class Playback { Unknown, Playing, Paused, Stopped };
Playback playbackOf(const std::string& status);

// --player NAME matches org.mpris.MediaPlayer2.NAME and the names of its instances, NAME
// followed by .instanceN, .instance-N or .instance_N (N digits), as playerctl matches them. NAME
// may also be given with the prefix. No name matches every MPRIS player. playerctld, a proxy
// of the others, is never matched.
class PlayerFilter {
 public:
  explicit PlayerFilter(std::optional<std::string> playerName);
  // --ignore-player: the players named in `ignoredNames`, by the same rule, never match.
  PlayerFilter(std::optional<std::string> playerName, const std::vector<std::string>& ignoredNames);
  bool matches(const std::string& busName) const;

 private:
  std::optional<std::string> stem_;  // full bus name without instance suffix
  std::vector<std::string> ignoredStems_;
};

// A player's name as --player takes it: the bus name without the MPRIS prefix and without an
// instance suffix ("org.mpris.MediaPlayer2.vlc.instance4242" is "vlc").
std::string playerNameOf(const std::string& busName);

struct PlayerEntry {
  std::string busName;
  std::string owner;  // unique connection name, ":1.42"
  Playback playback = Playback::Unknown;
  // A player counts once it has answered; until then, and while it is silent, it is passed over.
  bool answering = false;
  // It answered, or failed to, at least once.
  bool heardFrom = false;
  std::uint64_t appeared = 0;      // order of appearance
  std::uint64_t playingSince = 0;  // when it last started playing (0: not playing)
  std::uint64_t lastPlayed = 0;    // last moment it was known to play (0: never)
  PlayerCache cache;
  AnnouncementTrust trust;
};

class PlayerDirectory {
 public:
  explicit PlayerDirectory(PlayerFilter filter);

  // Each returns whether the change concerns a player the bridge may talk to (a candidate),
  // which is when the bar may have to follow it.
  bool ownerChanged(const std::string& busName, const std::string& newOwner);
  bool playbackChanged(const std::string& owner, Playback playback);
  // A call or probe got no answer: the player counts as not running until it answers.
  bool markNotAnswering(const std::string& busName);
  // A probe answered; the playback it reported comes along.
  bool markAnswering(const std::string& busName, Playback playback);

  // The candidate the bridge talks to: with a name, the matching one; following the active
  // player, a playing one first (the latest to start), then the one that played most recently,
  // then the first to appear. Players not answering are passed over. None: no player.
  // A pinned player (the user chose it) comes first while it answers.
  const PlayerEntry* chosen() const;
  // Follows `busName` (a candidate's) whatever the others do, until it leaves the bus or
  // another program takes its name. False, and nothing changes, for a name not among them.
  bool pin(const std::string& busName);
  const std::optional<std::string>& pinned() const { return pinned_; }
  const PlayerEntry* find(const std::string& busName) const;
  // Every player has answered or failed to at least once (so the choice among them is made).
  bool allHeardFrom() const;
  // Every entry of one connection (a player may own several names): for what it reported.
  std::vector<PlayerEntry*> byOwner(const std::string& owner);
  // The bus went away, and every player with it.
  void clear() { entries_.clear(); }
  const std::vector<PlayerEntry>& entries() const { return entries_; }
  const PlayerFilter& filter() const { return filter_; }

 private:
  PlayerEntry* findMutable(const std::string& busName);
  void setPlayback(PlayerEntry& entry, Playback playback);

  PlayerFilter filter_;
  std::vector<PlayerEntry> entries_;
  std::optional<std::string> pinned_;
  // A logical clock: every event ticks it, so "most recent" needs no wall clock.
  std::uint64_t clock_ = 0;
};

}  // namespace platform::mpris
