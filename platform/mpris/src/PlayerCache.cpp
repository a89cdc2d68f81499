#include "PlayerCache.h"

#include <algorithm>
#include <cmath>

namespace platform::mpris {

void PlayerCache::apply(const PropertyUpdate& update, Clock::time_point at) {
  known_ = true;
  // Position moves with the old state and rate up to this moment; from here on with the new.
  if (update.playbackStatus || update.rate) {
    positionUs_ = positionUsAt(at);
    positionAt_ = at;
  }
  if (update.rate && std::isfinite(*update.rate) && *update.rate >= 0.0)
    rate_ = *update.rate;
  if (update.playbackStatus)
    playbackStatus_ = update.playbackStatus;
  if (update.metadata)
    track_ = *update.metadata;
  if (update.volume)
    volume_ = *update.volume;
  if (update.positionUs) {
    positionUs_ = *update.positionUs;
    positionAt_ = at;
  }
}

void PlayerCache::seeked(double positionUs, Clock::time_point at) {
  known_ = true;
  positionUs_ = positionUs;
  positionAt_ = at;
}

std::optional<double> PlayerCache::positionUsAt(Clock::time_point now) const {
  if (!positionUs_)
    return std::nullopt;
  double position = *positionUs_;
  if (playing() && now > positionAt_) {
    position += std::chrono::duration<double, std::micro>(now - positionAt_).count() * rate_;
    if (track_.lengthUs && *track_.lengthUs > 0.0)
      position = std::min(position, *track_.lengthUs);
  }
  // A negative Position is a player's "unknown": it stays so rather than being moved on.
  return *positionUs_ < 0.0 ? *positionUs_ : std::max(position, 0.0);
}

}  // namespace platform::mpris
