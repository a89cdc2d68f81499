#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace platform::qt {

// The theme icon the package installs for the status item (packaging/icons), named to hosts
// as IconName; hosts that recolour symbolic icons give it the bar's text colour.
constexpr const char* statusIconName = "melobar-symbolic";
// The same picture under a name without "symbolic", for a host that draws no symbolic icon from
// a path (Cinnamon's): light notes in a dark rim, drawn as they are.
constexpr const char* statusIconAsDrawnName = "melobar-status";

// The folder holding the theme (hicolor/...) with that icon beside the program (the build
// tree's share/icons, or the installed one), for the item's IconThemePath; empty when the
// icon isn't there.
QString statusIconThemePath();
// A theme folder beside the program with that icon alone (share/melobar/icons), for Cinnamon's
// watcher: it looks a name up with its symbolic variant first and hands the applet the file's
// path, which the applet draws only when the path has no "symbolic" in it. Empty when the icon
// isn't there.
QString statusIconAsDrawnThemePath();

// A status-bar template (a monochrome picture, its alpha the shape) drawn for a bar whose
// colours we don't know: light ink within a dark rim, so that it reads on light and dark
// bars alike. The rim is about a twelfth of the picture's size, at least one pixel.
QImage withRim(const QImage& templateImage, const QColor& ink, const QColor& rim);

}  // namespace platform::qt
