#include "status/WheelNotches.h"

namespace platform::qt {

int WheelNotches::add(int delta) {
  if ((delta > 0 && rest_ < 0) || (delta < 0 && rest_ > 0)) {
    rest_ = 0;
  }
  rest_ += delta;
  // Truncation towards zero keeps the sign of what is left.
  const long long notches = rest_ / unitsPerNotch;
  rest_ -= notches * unitsPerNotch;
  return static_cast<int>(notches);
}

}  // namespace platform::qt
