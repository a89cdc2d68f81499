#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace platform::qt {

// The ink of the status icon in an XEmbed tray, whose background we see (the tray's own, drawn
// under our window): the tray's foreground colour where it names one (_NET_SYSTEM_TRAY_COLORS)
// and it reads there, else a near-black or white, whichever reads better; pure black or white
// where that falls short of 4.5:1 (a mid grey).
QColor trayIconInk(const std::optional<QColor>& trayForeground, const QColor& background);

// The colour a background amounts to for reading ink on it: its mean, in linear light; white
// for a background not seen (most trays are light).
QColor meanColour(const QImage& background);

}  // namespace platform::qt
