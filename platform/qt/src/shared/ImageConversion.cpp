/*
 * Converts the program's pictures to Qt images and to raw bytes, and picks, tints and measures
 * them. A scale of zero or less counts as 1 throughout.
 */
#include "shared/ImageConversion.h"

#include <QPainter>

namespace platform::qt {

QImage toQImage(const Image& image) {
  const auto width = static_cast<std::size_t>(image.width());
  const auto height = static_cast<std::size_t>(image.height());
  if (image.width() <= 0 || image.height() <= 0 || image.rgba().size() != width * height * 4) {
    return {};
  }
  const QImage view(image.rgba().data(), image.width(), image.height(),
                    static_cast<qsizetype>(width * 4), QImage::Format_RGBA8888);
  // The view only borrows the picture's bytes; the copy owns its own and may outlive the picture.
  QImage copy = view.copy();
  copy.setDevicePixelRatio(image.scale() > 0.0 ? image.scale() : 1.0);
  return copy;
}

const Image& variantFor(const Image& image, double devicePixelRatio) {
  // Any ratio above 1, such as 1.25, takes the dense variant if there is one.
  if (devicePixelRatio > 1.0 && image.highResolution()) {
    return *image.highResolution();
  }
  return image;
}

QImage tinted(const QImage& image, const QColor& color) {
  QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&result);
  // SourceIn keeps only the destination's alpha, so the fill replaces the old colours and
  // transparent pixels stay transparent.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(result.rect(), color);
  return result;
}

QSizeF pointSize(const Image& image) {
  const double scale = image.scale() > 0.0 ? image.scale() : 1.0;
  return QSizeF(image.width() / scale, image.height() / scale);
}

std::vector<std::uint8_t> toArgb32NetworkOrder(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(argb.width()) * static_cast<std::size_t>(argb.height()) *
                4);
  for (int y = 0; y < argb.height(); ++y) {
    for (int x = 0; x < argb.width(); ++x) {
      // Read by channel, so the host's byte order doesn't matter: opaque red becomes 255, 255, 0,
      // 0.
      const QRgb pixel = argb.pixel(x, y);
      bytes.push_back(static_cast<std::uint8_t>(qAlpha(pixel)));
      bytes.push_back(static_cast<std::uint8_t>(qRed(pixel)));
      bytes.push_back(static_cast<std::uint8_t>(qGreen(pixel)));
      bytes.push_back(static_cast<std::uint8_t>(qBlue(pixel)));
    }
  }
  return bytes;
}

}  // namespace platform::qt
