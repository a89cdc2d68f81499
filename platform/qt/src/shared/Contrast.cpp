/*
 * Measures colours by their linear light and finds the smallest shift towards black or white that
 * makes an ink readable. inkWithContrast bisects on the blend, then checks the result again in
 * whole 8-bit channels.
 */
#include "shared/Contrast.h"

#include <algorithm>
#include <cmath>

namespace platform::qt {

namespace {

double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor& from, const QColor& to, double share) {
  const auto mix = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(static_cast<float>(mix(from.redF(), to.redF())),
                          static_cast<float>(mix(from.greenF(), to.greenF())),
                          static_cast<float>(mix(from.blueF(), to.blueF())), from.alphaF());
}

}  // namespace

double relativeLuminance(const QColor& color) {
  // Converted first, so a colour given as HSV measures the same. Alpha plays no part.
  const QColor rgb = color.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double first = relativeLuminance(a);
  const double second = relativeLuminance(b);
  // The 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor inkWithContrast(const QColor& ink, const QColor& background, double ratio) {
  if (contrastRatio(ink, background) >= ratio) {
    return ink;
  }
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  // The background alone decides: on grey 128 black gives about 5.3 and white about 3.9, so even a
  // pale ink goes dark.
  const QColor target =
      contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
  // The least share of the target that reaches the ratio.
  double low = 0.0;
  double high = 1.0;
  // `high` is a share found to reach the ratio, or still 1.0, the target itself, when none did.
  for (int step = 0; step < 24; ++step) {
    const double share = (low + high) / 2.0;
    if (contrastRatio(mixed(ink, target, share), background) >= ratio) {
      high = share;
    } else {
      low = share;
    }
  }
  // In 8-bit channels, as it is drawn: stepped on towards the target while rounding leaves it
  // short.
  const QColor mix = mixed(ink, target, high);
  int red = qRound(mix.redF() * 255.0f);
  int green = qRound(mix.greenF() * 255.0f);
  int blue = qRound(mix.blueF() * 255.0f);
  const int step = target == white ? 1 : -1;
  // Clamping brings every channel to the target in the end, so the loop stops even for a ratio out
  // of reach.
  while (contrastRatio(QColor(red, green, blue), background) < ratio &&
         QColor(red, green, blue) != target) {
    red = std::clamp(red + step, 0, 255);
    green = std::clamp(green + step, 0, 255);
    blue = std::clamp(blue + step, 0, 255);
  }
  return QColor(red, green, blue, ink.alpha());
}

}  // namespace platform::qt
