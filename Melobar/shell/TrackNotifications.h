#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/DesktopNotifier.h"

// melobar --notify: a desktop notification whenever the followed player's track changes (its
// title or artist; a track without an artist, which the status item shows as its icon, is
// none), with the track's artwork; never for a pause, a seek or a player that goes quiet. Observes the update notification and reads the track through the bridge, on the main
// thread; the notifier and the artwork transfer do their waiting elsewhere.
class TrackNotifications {
 public:
  // Largest side of the pixels sent for artwork that is no file: what servers show is small.
  static constexpr int maxImageSide = 256;

  explicit TrackNotifications(std::shared_ptr<platform::DesktopNotifier> notifier);
  ~TrackNotifications();
  TrackNotifications(const TrackNotifications&) = delete;
  TrackNotifications& operator=(const TrackNotifications&) = delete;

  // The observer: reads title and artist, and announces them when they differ from the last
  // ones announced.
  void trackMayHaveChanged();

 private:
  struct Shared;
  void announce(const std::string& title, const std::string& artist);

  std::optional<std::string> lastTitle;
  std::optional<std::string> lastArtist;
  // Outlives this object while an artwork transfer still holds it.
  std::shared_ptr<Shared> shared;
};
