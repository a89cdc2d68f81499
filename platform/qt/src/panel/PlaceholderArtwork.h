#pragma once

#include <QColor>
#include <QImage>
#include <QPalette>

namespace platform::qt {

// The program's picture for a track without artwork, by its resource name.
constexpr const char* placeholderArtworkName = "ArtworkPlaceholder";

// The placeholder's colours in a palette: its tile a shade off the window, its figure (the
// note) an ink that reads on both the tile and the window.
struct PlaceholderColours {
  QColor tile;
  QColor ink;
};
PlaceholderColours placeholderColours(const QPalette& palette);

// The placeholder drawn in those colours: its light figure becomes the ink, the rest the tile,
// so it reads in light and dark themes alike.
QImage placeholderInColours(const QImage& placeholder, const PlaceholderColours& colours);

}  // namespace platform::qt
