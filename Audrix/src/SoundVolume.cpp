#include <algorithm>
#include <cmath>
#include <string>

#include "Audrix/Audrix.h"
#include "DecimalNumber.h"
#include "UpdateNotification.h"

namespace {

constexpr int kSilent = 0;
constexpr int kFull = 100;

}  // namespace

std::optional<int> Audrix::soundVolume() {
  const auto answer = executeAppleScriptWithString("get sound volume");
  if (!answer) {
    return std::nullopt;
  }
  const auto number = audrix_internal::parseDecimalNumber(*answer);
  if (!number) {
    return std::nullopt;
  }
  // Kept to the range before the conversion, which a huge answer would overflow.
  const double kept = std::clamp(*number, double{kSilent}, double{kFull});
  return static_cast<int>(std::lround(kept));
}

void Audrix::setSoundVolume(int volume) {
  // Clamped here rather than by each player: the command only ever carries 0 to 100.
  const int kept = std::clamp(volume, kSilent, kFull);
  executeAppleScriptWithString("set sound volume to " + std::to_string(kept));
  audrix_internal::postUpdateNotification();
}
