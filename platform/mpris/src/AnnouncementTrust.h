#pragma once

#include <chrono>

#include "PlayerCache.h"

namespace platform::mpris {

// Whether a player's refreshes may be answered from what it announced (PropertiesChanged,
// Seeked) or must ask it (a GetAll). A player that has answered a GetAll is trusted; it is asked
// again (a re-sync) once `resyncEvery` has passed since, and at once after a command. A player
// just found may still be loading its track: its first re-sync comes after `kSettling`, and
// only brings the cache up to date. A re-sync
// showing a change it never announced (PlaybackStatus or Metadata, or a Position off by more than
// what moving it on by Rate drifts) marks it as not announcing: from then on every refresh asks it.
// Volume does not count: mpv-mpris never announces it, and a player that announces its tracks and
// its state is worth trusting for them; Volume is read at each re-sync and after each command. Pure
// bookkeeping for the main thread.
class AnnouncementTrust {
 public:
  // Moving Position on by Rate drifts from the player's clock by far less than this in a re-sync
  // period; a player that jumped without a Seeked is off by more.
  static constexpr double kPositionToleranceUs = 2e6;
  static constexpr std::chrono::seconds kSettling{5};

  // Whether a refresh at `now` asks the player.
  bool mustAsk(Clock::time_point now, std::chrono::milliseconds resyncEvery) const;
  // A command was sent: what is known may be out of date until the player is read again.
  void commanded() { commanded_ = true; }
  // A GetAll came back with `answer` at `at`; `before` is what was known until then.
  void answered(const PlayerCache& before, const PropertyUpdate& answer, Clock::time_point at);
  // It stopped answering: once back, it is treated as new.
  void forget() { *this = AnnouncementTrust(); }
  bool announcing() const { return state_ == State::Settling || state_ == State::Announcing; }
  bool knownNotToAnnounce() const { return state_ == State::NotAnnouncing; }

 private:
  enum class State { Unknown, Settling, Announcing, NotAnnouncing };
  State state_ = State::Unknown;
  Clock::time_point syncedAt_{};
  bool commanded_ = false;
};

// Whether `answer` shows a change that `before`, as known at `at`, does not.
bool showsUnannouncedChange(const PlayerCache& before, const PropertyUpdate& answer,
                            Clock::time_point at);

}  // namespace platform::mpris
