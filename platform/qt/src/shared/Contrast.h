#pragma once

#include <QColor>

namespace platform::qt {

// Relative luminance of an sRGB colour (0 black to 1 white), as readability guidelines define it.
double relativeLuminance(const QColor& color);
// The contrast ratio of two colours, 1:1 to 21:1 (given as 1 to 21), whichever is lighter.
double contrastRatio(const QColor& a, const QColor& b);
// `ink` moved towards black or white (whichever gives the more contrast against `background`)
// just far enough to reach `ratio` against it; `ink` itself when it does already.
QColor inkWithContrast(const QColor& ink, const QColor& background, double ratio);

}  // namespace platform::qt
