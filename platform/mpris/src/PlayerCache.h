#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

// What the bridge knows of one player: the last PlaybackStatus, Metadata, Position, Rate and
// Volume it reported (by PropertiesChanged, Seeked or GetAll), as plain values that any thread
// may hold.
namespace platform::mpris {

using Clock = std::chrono::steady_clock;

// The Metadata keys the bridge answers from; none where the key is missing or of another type.
struct TrackInfo {
  std::optional<std::string> title;
  std::optional<std::string> artist;  // xesam:artist joined with ", "
  std::optional<std::string> artUrl;
  std::optional<std::string> trackId;  // usable for SetPosition
  std::optional<double> lengthUs;
  std::optional<std::string> album;
};

// Every key the bridge answers from is the same.
bool sameTrack(const TrackInfo& a, const TrackInfo& b);
// `to` is another track than `from`, not the same one told again with more of its tags: another
// track id where both have one, or else another title, artist or length.
bool isAnotherTrack(const TrackInfo& from, const TrackInfo& to);

// The properties one message carried. The outer optional says whether the property was in the
// message, the inner one whether it had a usable value.
struct PropertyUpdate {
  std::optional<std::string> playbackStatus;  // "" when not a string
  std::optional<TrackInfo> metadata;
  std::optional<std::optional<double>> positionUs;
  std::optional<double> rate;
  std::optional<std::optional<double>> volume;
};

class PlayerCache {
 public:
  using Clock = mpris::Clock;

  // Players changing tracks may report a gap for a moment: Chromium reports Stopped with empty
  // Metadata for about 30 ms on every change. Such a gap (Stopped, no title and no artist)
  // that follows a track is answered from the report before it for this long; only a gap that
  // lasts is shown.
  static constexpr std::chrono::milliseconds kGapHold{300};

  // `at`: when the message was received, the moment its Position was true.
  void apply(const PropertyUpdate& update, Clock::time_point at);
  void seeked(double positionUs, Clock::time_point at);

  // What to answer from at `now`: this, or the report before a gap still being held.
  const PlayerCache& shownAt(Clock::time_point now) const;
  // The player's last report is a gap.
  bool inGap() const;
  // When the gap being held shows; none when no gap is held.
  std::optional<Clock::time_point> gapHeldUntil() const;

  const std::optional<std::string>& playbackStatus() const { return playbackStatus_; }
  const TrackInfo& track() const { return track_; }
  // The last usable Volume (1.0 is full); none when there was none or of no numeric type.
  const std::optional<double>& volume() const { return volume_; }
  // The position at `now`: the last one read, moved on with Rate while playing, never before
  // the start nor past the track's length. None while no usable Position was read.
  std::optional<double> positionUsAt(Clock::time_point now) const;
  // When the position moved on reaches the track's length: the moment a player goes on to its
  // next track. None while it does not play, or its track has no length or no position.
  std::optional<Clock::time_point> endsAt() const;

 private:
  bool playing() const { return playbackStatus_ == "Playing"; }
  void applyReport(const PropertyUpdate& update, Clock::time_point at);

  bool known_ = false;
  std::optional<std::string> playbackStatus_;
  TrackInfo track_;
  std::optional<double> positionUs_;
  Clock::time_point positionAt_{};
  double rate_ = 1.0;
  std::optional<double> volume_;
  // The report before the gap, and when the gap began.
  std::shared_ptr<const PlayerCache> beforeGap_;
  Clock::time_point gapSince_{};
};

}  // namespace platform::mpris
