#pragma once

namespace platform::ui {

struct Color {
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  friend bool operator==(const Color&, const Color&) = default;

  // The platform's grey: half intensity, opaque.
  static Color gray() { return Color{0.5, 0.5, 0.5, 1.0}; }
};

}  // namespace platform::ui
