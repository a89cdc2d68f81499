#include "AnnouncementTrust.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform::mpris {

namespace {

bool sameTrack(const TrackInfo& a, const TrackInfo& b) {
  return std::tie(a.title, a.artist, a.artUrl, a.trackId, a.lengthUs, a.album) ==
         std::tie(b.title, b.artist, b.artUrl, b.trackId, b.lengthUs, b.album);
}

}  // namespace

bool showsUnannouncedChange(const PlayerCache& before, const PropertyUpdate& answer,
                            Clock::time_point at) {
  if (answer.playbackStatus && answer.playbackStatus != before.playbackStatus())
    return true;
  if (answer.metadata && !sameTrack(*answer.metadata, before.track()))
    return true;
  if (answer.positionUs && answer.positionUs->has_value()) {
    const auto known = before.positionUsAt(at);
    if (!known || std::abs(**answer.positionUs - *known) > AnnouncementTrust::kPositionToleranceUs)
      return true;
  }
  return false;
}

bool AnnouncementTrust::mustAsk(Clock::time_point now,
                                std::chrono::milliseconds resyncEvery) const {
  switch (state_) {
    case State::Unknown:
    case State::NotAnnouncing:
      return true;
    case State::Settling:
      return commanded_ ||
             now - syncedAt_ >= std::min<std::chrono::milliseconds>(resyncEvery, kSettling);
    case State::Announcing:
      return commanded_ || now - syncedAt_ >= resyncEvery;
  }
  return true;
}

void AnnouncementTrust::answered(const PlayerCache& before, const PropertyUpdate& answer,
                                 Clock::time_point at) {
  // After a command the player may announce its effect just after this answer: no judgement.
  const bool judged = state_ == State::Announcing && !commanded_;
  if (judged && showsUnannouncedChange(before, answer, at)) {
    state_ = State::NotAnnouncing;
  } else if (state_ == State::Unknown) {
    state_ = State::Settling;
  } else if (state_ == State::Settling) {
    state_ = State::Announcing;
  }
  commanded_ = false;
  syncedAt_ = at;
}

}  // namespace platform::mpris
