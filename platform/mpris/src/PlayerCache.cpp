/*
 * Folds the property reports of one player into its last known state and works out from that where
 * playback stands at a later moment. apply() compares the state before and after a report to spot
 * a gap, keeps a copy from before it, and leaves the field changes to applyReport(); shownAt()
 * hands out that copy until the hold runs out. A position is stored with the moment it was true,
 * so the two must change together.
 */
#include "PlayerCache.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace platform::mpris {

bool sameTrack(const TrackInfo& a, const TrackInfo& b) {
  return std::tie(a.title, a.artist, a.artUrl, a.trackId, a.lengthUs, a.album) ==
         std::tie(b.title, b.artist, b.artUrl, b.trackId, b.lengthUs, b.album);
}

bool isAnotherTrack(const TrackInfo& from, const TrackInfo& to) {
  if (from.trackId && to.trackId)
    return *from.trackId != *to.trackId;
  return std::tie(from.title, from.artist, from.lengthUs) !=
         std::tie(to.title, to.artist, to.lengthUs);
}

bool PlayerCache::inGap() const {
  return known_ && playbackStatus_ == "Stopped" && !track_.title && !track_.artist;
}

// The result refers to this object or to the held copy, so it must not be used after the next
// apply().
const PlayerCache& PlayerCache::shownAt(Clock::time_point now) const {
  const auto until = gapHeldUntil();
  return until && now < *until ? *beforeGap_ : *this;
}

std::optional<Clock::time_point> PlayerCache::gapHeldUntil() const {
  if (!beforeGap_)
    return std::nullopt;
  return gapSince_ + kGapHold;
}

void PlayerCache::apply(const PropertyUpdate& update, Clock::time_point at) {
  const bool hadTrack = known_ && (track_.title || track_.artist);
  // Judged before applyReport() overwrites the track. This is just a candidate: inGap() on the new
  // state decides below.
  const bool opensGap =
      hadTrack && ((update.playbackStatus && *update.playbackStatus == "Stopped") ||
                   (update.metadata && !update.metadata->title && !update.metadata->artist));
  std::shared_ptr<const PlayerCache> before;
  if (opensGap) {
    auto copy = std::make_shared<PlayerCache>(*this);
    copy->beforeGap_.reset();
    before = std::move(copy);
  }
  applyReport(update, at);
  if (!inGap()) {
    beforeGap_.reset();
  } else if (opensGap) {
    // Further empty reports find no track before them, so they keep this copy and start time and
    // cannot lengthen the hold.
    beforeGap_ = std::move(before);
    gapSince_ = at;
  }
}

void PlayerCache::applyReport(const PropertyUpdate& update, Clock::time_point at) {
  known_ = true;
  // Position moves with the old state and rate up to this moment; from here on with the new.
  if (update.playbackStatus || update.rate) {
    // Must run before the new rate and status are stored: 10 s at rate 1.0, paused 5 s later,
    // becomes 15 s.
    positionUs_ = positionUsAt(at);
    positionAt_ = at;
  }
  if (update.rate && std::isfinite(*update.rate) && *update.rate >= 0.0)
    rate_ = *update.rate;
  if (update.playbackStatus)
    playbackStatus_ = update.playbackStatus;
  if (update.metadata) {
    // A track starts at its beginning: players announce the new Metadata, not a Seeked.
    if (!update.positionUs && positionUs_ && *positionUs_ >= 0.0 &&
        isAnotherTrack(track_, *update.metadata)) {
      positionUs_ = 0.0;
      positionAt_ = at;
    }
    track_ = *update.metadata;
  }
  if (update.volume)
    volume_ = *update.volume;
  if (update.positionUs) {
    // Comes last so that a position in the message beats the reset above; an unusable one clears
    // what was known.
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

std::optional<Clock::time_point> PlayerCache::endsAt() const {
  if (!playing() || !positionUs_ || *positionUs_ < 0.0 || !track_.lengthUs ||
      *track_.lengthUs <= 0.0 || rate_ <= 0.0)
    return std::nullopt;
  // With a length of 180 s, a position of 60 s and rate 2.0, the end is 60 s after positionAt_; a
  // position past the length gives positionAt_ itself.
  const double left = std::max(*track_.lengthUs - *positionUs_, 0.0) / rate_;
  return positionAt_ + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double, std::micro>(left));
}

}  // namespace platform::mpris
