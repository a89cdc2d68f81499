#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/PlayerBackend.h"
#include "platform/RunLoop.h"
#include "platform/ScriptService.h"

namespace platform {

struct DemoTrack {
  std::string artist;
  std::string title;
  std::int64_t durationMilliseconds;
  std::string artworkFile;  // inside the resource folder, e.g. "demo/cover-1.png"
  std::string album{};      // may be left out: the track names no album (an empty answer)
};

// The built-in playlist: short made-up tracks, so that a change of track comes soon.
PLATFORM_API const std::vector<DemoTrack>& demoPlaylist();

// A simulated player application inside the process. It plays its playlist round and round
// from the start of the first track; the position moves with the clock while playing and
// stands still while paused. Its sound volume starts at kStartVolume and plays no part beyond
// being kept. Main thread only, like the run loop its timer uses.
class PLATFORM_API DemoPlayer : public PlayerBackend {
 public:
  // Seconds on a monotonic clock. None: the main run loop's clock, which its timers follow.
  using Clock = std::function<double()>;

  static constexpr int kStartVolume = 50;

  explicit DemoPlayer(Clock clock = {}, std::vector<DemoTrack> playlist = demoPlaylist());
  ~DemoPlayer() override;

  bool isRunning() override { return true; }
  ScriptOutcome perform(const PlayerRequest& request) override;
  // Called on the main thread whenever a track ends and the next one starts by itself.
  void setChangeHandler(std::function<void()> handler) override;

  std::size_t currentIndex();
  double position();  // seconds into the current track

 private:
  double durationOf(std::size_t index) const;
  // Brings index and position up to the clock, across as many track ends as have passed.
  void catchUp();
  void moveTo(std::size_t index, double position);
  // The one-shot timer that announces the end of the current track; only while announcing.
  void armEndOfTrack();
  void endOfTrack();
  std::string artworkUrl() const;

  Clock clock_;
  std::vector<DemoTrack> playlist_;
  std::size_t index_ = 0;
  double positionAtMark_ = 0.0;  // seconds into the track at clock time mark_
  double mark_ = 0.0;
  bool playing_ = true;
  int volume_ = kStartVolume;
  // Tracks begun by reaching the end of one, and how many of those the handler has heard of.
  std::uint64_t tracksStarted_ = 0;
  std::uint64_t tracksAnnounced_ = 0;
  std::function<void()> changeHandler_;
  std::shared_ptr<Timer> endOfTrackTimer_;
};

// PlayerScriptFrontEnd("Audrix", DemoPlayer): the embedded default script service, playing
// the built-in playlist or another one (tests give it tracks of a second or two).
PLATFORM_API std::shared_ptr<ScriptService> makeDemoScriptService(
    std::vector<DemoTrack> playlist = demoPlaylist());

}  // namespace platform
