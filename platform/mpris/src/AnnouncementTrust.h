#pragma once

#include <chrono>
#include <optional>

#include "PlayerCache.h"

namespace platform::mpris {

// Whether a player's refreshes may be answered from what it announced (PropertiesChanged,
// Seeked) or must ask it (a GetAll). A player that has answered a GetAll is trusted; it is asked
// again (a re-sync) once `resyncEvery` has passed since, at once after a command, and when the
// track it plays is due to end (its Position moved on by Rate reaches the track's length): the
// one moment a change is expected, so that a player that never announces shows its next track
// within a refresh, at the cost of one call per track. A player just found may still be loading
// its track: its first re-sync comes after `kSettling`, and only brings the cache up to date.
// Every later answer, a command's included, is judged: one showing a change it never announced
// (PlaybackStatus or Metadata, or a Position off by more than what moving it on by Rate drifts)
// makes it suspect, and unless an announcement comes within `kGrace` (a player may tell a change
// just after an answer shows it), it is marked as not announcing: from then on every refresh
// asks it. Volume does not count: mpv-mpris never announces it, and a player that announces its
// tracks and its state is worth trusting for them; Volume is read at each re-sync and after each
// command. Pure bookkeeping for the main thread.
class AnnouncementTrust {
 public:
  // Moving Position on by Rate drifts from the player's clock by far less than this in a re-sync
  // period; a player that jumped without a Seeked is off by more.
  static constexpr double kPositionToleranceUs = 2e6;
  static constexpr std::chrono::seconds kSettling{5};
  static constexpr std::chrono::seconds kGrace{2};
  // Reads at one track's end: the second for a player that had not moved on at the first.
  static constexpr int kEndReads = 2;

  // Whether a refresh at `now` asks the player; `trackEndsAt`: when its track is due to end.
  bool mustAsk(Clock::time_point now, std::chrono::milliseconds resyncEvery,
               std::optional<Clock::time_point> trackEndsAt = std::nullopt) const;
  // A command was sent: what is known may be out of date until the player is read again.
  void commanded() { commanded_ = true; }
  // It announced something (PropertiesChanged or Seeked) at `at`; `anotherTrack`: a Metadata
  // of another track than the one known.
  void heard(Clock::time_point at, bool anotherTrack);
  // A GetAll came back with `answer` at `at`; `before` is what was known until then.
  void answered(const PlayerCache& before, const PropertyUpdate& answer, Clock::time_point at);
  // It stopped answering: once back, it is treated as new.
  void forget() { *this = AnnouncementTrust(); }

 private:
  enum class State { Unknown, Settling, Announcing, NotAnnouncing };
  // A suspicion whose grace has passed by `now` stands.
  bool convicted(Clock::time_point now) const {
    return suspectedAt_ && now - *suspectedAt_ >= kGrace;
  }
  void settleSuspicion(Clock::time_point now);

  State state_ = State::Unknown;
  Clock::time_point syncedAt_{};
  bool commanded_ = false;
  // When an answer showed a change not announced (yet).
  std::optional<Clock::time_point> suspectedAt_;
  // Reads made at the end of the known track.
  int endReads_ = 0;
};

// Whether `answer` shows a change that `before`, as known at `at`, does not. `countPosition`:
// whether a Position off counts (not at a track's end, where a player starts it again).
bool showsUnannouncedChange(const PlayerCache& before, const PropertyUpdate& answer,
                            Clock::time_point at, bool countPosition = true);

}  // namespace platform::mpris
