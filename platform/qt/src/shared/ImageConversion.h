#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <cstdint>
#include <vector>

#include "platform/Image.h"

namespace platform::qt {

// The picture as a QImage (a deep copy of the pixels), with the device pixel ratio of its
// scale. A null QImage for a picture whose pixel count doesn't match its size.
QImage toQImage(const Image& image);

// The best variant of a picture for a device pixel ratio: the @2x one on dense screens.
const Image& variantFor(const Image& image, double devicePixelRatio);

// A monochrome template picture (a status-bar icon) drawn in `color`, keeping its alpha.
QImage tinted(const QImage& image, const QColor& color);

// The picture's size in points (pixels divided by its scale).
QSizeF pointSize(const Image& image);

// ARGB32 in network byte order, as the StatusNotifierItem's IconPixmap wants it.
std::vector<std::uint8_t> toArgb32NetworkOrder(const QImage& image);

}  // namespace platform::qt
