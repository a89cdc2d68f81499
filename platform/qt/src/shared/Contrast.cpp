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
  const QColor rgb = color.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
  const double first = relativeLuminance(a);
  const double second = relativeLuminance(b);
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor inkWithContrast(const QColor& ink, const QColor& background, double ratio) {
  if (contrastRatio(ink, background) >= ratio) {
    return ink;
  }
  const QColor black(0, 0, 0);
  const QColor white(255, 255, 255);
  const QColor target =
      contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
  // The least share of the target that reaches the ratio; 8-bit channels round, so each step
  // is judged on the colour as it will be drawn.
  double low = 0.0;
  double high = 1.0;
  for (int step = 0; step < 24; ++step) {
    const double share = (low + high) / 2.0;
    if (contrastRatio(mixed(ink, target, share).toRgb(), background) >= ratio) {
      high = share;
    } else {
      low = share;
    }
  }
  QColor result = mixed(ink, target, high);
  // Rounding to 8 bits may fall just short: one more step towards the target then.
  const QColor rounded(result.red(), result.green(), result.blue(), result.alpha());
  if (contrastRatio(rounded, background) < ratio) {
    result = mixed(ink, target, std::min(1.0, high + 1.0 / 255.0));
  }
  return QColor(result.red(), result.green(), result.blue(), result.alpha());
}

}  // namespace platform::qt
