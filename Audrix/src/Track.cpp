#include "Audrix/Track.h"

#include <cmath>

#include "Audrix/Audrix.h"
#include "DecimalNumber.h"

namespace {

double numberAnswer(const std::string& command) {
  const auto answer = Audrix::executeAppleScriptWithString(command);
  if (!answer) {
    return 0.0;
  }
  return audrix_internal::parseDecimalNumber(*answer).value_or(0.0);
}

}  // namespace

Track::Track() = default;

Track::~Track() = default;

std::optional<std::string> Track::title() const {
  return Audrix::executeAppleScriptWithString("get name of current track");
}

std::optional<std::string> Track::artist() const {
  return Audrix::executeAppleScriptWithString("get artist of current track");
}

std::optional<std::string> Track::artworkUrl() const {
  return Audrix::executeAppleScriptWithString("get artwork url of current track");
}

double Track::positionPercentage() const {
  // Duration first: while it is 0.0 (no track, or no answer) the position is not asked for.
  const double trackDuration = duration();
  if (trackDuration == 0.0) {
    return 0.0;
  }
  return position() / trackDuration;
}

void Track::setPositionPercentage(double fraction) {
  const double trackDuration = duration();
  if (trackDuration == 0.0) {
    return;
  }
  const double target = fraction * trackDuration;
  // A NaN or infinite fraction (or an overflowing product) names no position: sending it would
  // be a command the player cannot read.
  if (!std::isfinite(target)) {
    return;
  }
  Audrix::executeAppleScriptWithString("set player position to " +
                                       audrix_internal::formatDecimalNumber(target));
}

double Track::position() const {
  return numberAnswer("get player position");
}

// The player reports milliseconds.
double Track::duration() const {
  return numberAnswer("get duration of current track") / 1000.0;
}

std::optional<std::string> Track::album() const {
  return Audrix::executeAppleScriptWithString("get album of current track");
}
