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

int WheelNotches::unitsFromGnomeShell(int delta) {
  // Clamped first: a notch is 120 units, and an absurd delta must not overflow.
  constexpr int most = 1000;
  const int notches = delta > most ? most : (delta < -most ? -most : delta);
  return -notches * unitsPerNotch;
}

}  // namespace platform::qt
