/*
 * Decides whether a refresh can be served from what a player announced or must call the player.
 * Each answer goes through answered(), which compares it with the cache as it stood before that
 * answer and advances the state; heard() withdraws a suspicion that is still within its grace, and
 * mustAsk() only reads the outcome. NotAnnouncing lasts until forget().
 */
#include "AnnouncementTrust.h"

#include <algorithm>
#include <cmath>

namespace platform::mpris {

bool showsUnannouncedChange(const PlayerCache& before, const PropertyUpdate& answer,
                            Clock::time_point at, bool countPosition) {
  if (answer.playbackStatus && answer.playbackStatus != before.playbackStatus())
    return true;
  if (answer.metadata && !sameTrack(*answer.metadata, before.track()))
    return true;
  // The outer optional says the answer carried Position, the inner one that it had a value. With
  // 10 s expected, 11.5 s passes and 12.5 s counts as a jump.
  if (countPosition && answer.positionUs && answer.positionUs->has_value()) {
    const auto known = before.positionUsAt(at);
    if (!known || std::abs(**answer.positionUs - *known) > AnnouncementTrust::kPositionToleranceUs)
      return true;
  }
  return false;
}

bool AnnouncementTrust::mustAsk(Clock::time_point now, std::chrono::milliseconds resyncEvery,
                                std::optional<Clock::time_point> trackEndsAt) const {
  if (state_ == State::Unknown || state_ == State::NotAnnouncing || convicted(now) || commanded_)
    return true;
  if (trackEndsAt && now >= *trackEndsAt && endReads_ < kEndReads)
    return true;
  const auto every = state_ == State::Settling
                         ? std::min<std::chrono::milliseconds>(resyncEvery, kSettling)
                         : resyncEvery;
  return now - syncedAt_ >= every;
}

void AnnouncementTrust::settleSuspicion(Clock::time_point now) {
  if (!convicted(now))
    return;
  state_ = State::NotAnnouncing;
  suspectedAt_.reset();
}

void AnnouncementTrust::heard(Clock::time_point at, bool anotherTrack) {
  // Must precede the reset: an announcement 3 s after the suspicion comes too late and must not
  // erase it.
  settleSuspicion(at);
  // Within its grace: the announcement of what the answer showed.
  suspectedAt_.reset();
  if (anotherTrack)
    endReads_ = 0;
}

void AnnouncementTrust::answered(const PlayerCache& before, const PropertyUpdate& answer,
                                 Clock::time_point at) {
  settleSuspicion(at);
  const auto endsAt = before.endsAt();
  const bool atEnd = endsAt && at >= *endsAt;
  // Judged before the state advances below, so the first two answers never raise a suspicion.
  if (state_ == State::Announcing && !suspectedAt_ &&
      showsUnannouncedChange(before, answer, at, !atEnd))
    suspectedAt_ = at;
  if (answer.metadata && !sameTrack(*answer.metadata, before.track())) {
    endReads_ = 0;
  } else if (atEnd) {
    ++endReads_;
  }
  if (state_ == State::Unknown) {
    state_ = State::Settling;
  } else if (state_ == State::Settling) {
    state_ = State::Announcing;
  }
  commanded_ = false;
  syncedAt_ = at;
}

}  // namespace platform::mpris
