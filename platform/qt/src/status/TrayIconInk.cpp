/*
 * Picks an ink that stands out from a tray's background. trayIconInk tries its candidates in order
 * and returns the first that reaches textContrast, with pure black or white as the last resort;
 * meanColour reduces an image to a single colour, the form in which trayIconInk takes a
 * background.
 */
#include "status/TrayIconInk.h"

#include <cmath>

#include "shared/ColorScheme.h"
#include "shared/Contrast.h"

namespace platform::qt {

namespace {

const QColor darkInk(0x1c, 0x1c, 0x1c);
const QColor lightInk(0xff, 0xff, 0xff);

// Undoes the sRGB curve for one channel from 0 to 1; toSrgb is the inverse.
double toLinear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double toSrgb(double c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

}  // namespace

QColor trayIconInk(const std::optional<QColor>& trayForeground, const QColor& background) {
  if (trayForeground && trayForeground->isValid() &&
      contrastRatio(*trayForeground, background) >= textContrast) {
    return *trayForeground;
  }
  const bool dark = contrastRatio(darkInk, background) >= contrastRatio(lightInk, background);
  const QColor ink = dark ? darkInk : lightInk;
  // On #777777, by the WCAG formula, white gives about 4.48 and darkInk 3.81, both short of 4.5;
  // black then gives 4.69.
  if (contrastRatio(ink, background) >= textContrast) {
    return ink;
  }
  // Neither reads (a mid grey): pure black or white, whichever does; one always reaches 4.58:1.
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor meanColour(const QImage& background) {
  // A null image has no pixels, so the mean below would divide by zero.
  if (background.isNull()) {
    return QColor(Qt::white);
  }
  const QImage small = background.scaled(8, 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
  double sum[3] = {0.0, 0.0, 0.0};
  for (int y = 0; y < small.height(); ++y) {
    for (int x = 0; x < small.width(); ++x) {
      const QColor colour = small.pixelColor(x, y);
      sum[0] += toLinear(colour.redF());
      sum[1] += toLinear(colour.greenF());
      sum[2] += toLinear(colour.blueF());
    }
  }
  // Half black, half white averages 0.5 in linear light, which is about 188 of 255 in sRGB, not
  // 128.
  const double count = small.width() * small.height();
  return QColor::fromRgbF(static_cast<float>(toSrgb(sum[0] / count)),
                          static_cast<float>(toSrgb(sum[1] / count)),
                          static_cast<float>(toSrgb(sum[2] / count)));
}

}  // namespace platform::qt
