// The panel's two time labels: elapsed on the left, duration or remaining time on the right.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Audrix/Audrix.h"
#include "panel/ViewController.h"

namespace {

// Values the integer conversion can't take (not finite, or hours beyond 64 bits) and times
// before the start show as zero.
double displayable(double seconds) {
  constexpr double limit = 9.0e18 * 3600.0;  // well inside int64 hours
  if (!std::isfinite(seconds) || seconds < 0.0 || seconds >= limit) {
    return 0.0;
  }
  return seconds;
}

}  // namespace

void ViewController::updateTime() {
  const std::shared_ptr<Track> track = Audrix::currentTrack();
  const double position = track->position();
  if (leftTime != nullptr) {
    leftTime->setStringValue(getTimeString(secondsToHoursMinutesSeconds(position)));
  }
  std::string right;
  if (rightTimeIsDuration) {
    right = getTimeString(secondsToHoursMinutesSeconds(track->duration()));
  } else {
    const double duration = track->duration();
    // A position read a little past the duration read shows as no time left, not as negative.
    const double remaining = std::max(duration - track->position(), 0.0);
    right = "-" + getTimeString(secondsToHoursMinutesSeconds(remaining));
  }
  if (rightTime != nullptr) {
    rightTime->setStringValue(right);
  }
}

ViewController::TimeParts ViewController::secondsToHoursMinutesSeconds(double seconds) {
  const double s = displayable(seconds);
  const double withinHour = std::fmod(s, 3600.0);
  return {static_cast<std::int64_t>(s / 3600.0), static_cast<std::int64_t>(withinHour / 60.0),
          static_cast<std::int64_t>(std::fmod(withinHour, 60.0))};
}

std::string ViewController::getTimeString(const TimeParts& tuple) {
  const auto [hours, minutes, seconds] = tuple;
  char text[48];
  if (hours != 0) {
    // A track of an hour or more shows its hours, so 62 minutes doesn't read as 02:00.
    std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(hours),
                  static_cast<int>(minutes), static_cast<int>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(minutes),
                  static_cast<int>(seconds));
  }
  return text;
}
