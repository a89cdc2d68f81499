#pragma once

namespace platform::qt {

// The wheel on the status item in notches of 120 units (a wheel's click; Qt's and the
// StatusNotifierItem hosts' unit): a smooth wheel or touchpad sends parts of one, which add up
// until a notch is whole. Turning the other way starts afresh.
class WheelNotches {
 public:
  static constexpr int unitsPerNotch = 120;

  // The whole notches `delta` completes (positive: up, away from the user), the rest kept.
  int add(int delta);

  // GNOME Shell's AppIndicator extension passes Clutter's scroll delta on, rounded down: one
  // notch is 1, and positive is down, towards the user. In the units above.
  static int unitsFromGnomeShell(int delta);

 private:
  long long rest_ = 0;
};

}  // namespace platform::qt
