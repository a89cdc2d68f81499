#include "panel/PlaceholderArtwork.h"

#include <algorithm>

#include "shared/ColorScheme.h"
#include "shared/Contrast.h"

namespace platform::qt {

namespace {

QColor mixed(const QColor& from, const QColor& to, double share) {
  return QColor::fromRgbF(static_cast<float>(from.redF() + (to.redF() - from.redF()) * share),
                          static_cast<float>(from.greenF() + (to.greenF() - from.greenF()) * share),
                          static_cast<float>(from.blueF() + (to.blueF() - from.blueF()) * share));
}

// The picture's figure is light grey on a dark tile: its grey levels between these two make
// the figure's edge.
constexpr int tileGrey = 80;
constexpr int figureGrey = 150;

}  // namespace

PlaceholderColours placeholderColours(const QPalette& palette) {
  const QColor window = palette.color(QPalette::Window);
  const QColor mix = mixed(window, palette.color(QPalette::WindowText), 0.08).toRgb();
  // In whole 8-bit steps, as it is drawn, before the ink is judged against it.
  const QColor tile(mix.red(), mix.green(), mix.blue());
  QColor ink = palette.color(QPalette::PlaceholderText);
  for (int pass = 0; pass < 2; ++pass) {
    ink = inkWithContrast(inkWithContrast(ink, tile, textContrast), window, textContrast);
  }
  return {tile, ink};
}

QImage placeholderInColours(const QImage& placeholder, const PlaceholderColours& colours) {
  QImage source = placeholder.convertToFormat(QImage::Format_ARGB32);
  QImage result(source.size(), QImage::Format_ARGB32);
  result.setDevicePixelRatio(placeholder.devicePixelRatio());
  for (int y = 0; y < source.height(); ++y) {
    const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
    auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
    for (int x = 0; x < source.width(); ++x) {
      const double share =
          std::clamp((qGray(in[x]) - tileGrey) / double(figureGrey - tileGrey), 0.0, 1.0);
      const QColor colour = mixed(colours.tile, colours.ink, share);
      out[x] = qRgba(colour.red(), colour.green(), colour.blue(), qAlpha(in[x]));
    }
  }
  return result;
}

}  // namespace platform::qt
