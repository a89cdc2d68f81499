#pragma once

#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::qt {

// A screen as the desktop has it: its whole frame, and the part that panels and docks leave
// free for windows, in the program's (logical) points; and its device pixels to a point (2 at
// QT_SCALE_FACTOR=2), in which hosts and the desktop's bars measure.
struct ScreenArea {
  platform::ui::Rect frame;
  platform::ui::Rect workArea;
  double devicePixelRatio = 1.0;
};

// A host's point, given in device pixels, in the program's points: Qt keeps each screen's
// origin and scales the rest of it.
platform::ui::Point fromDevicePixels(platform::ui::Point point,
                                     const std::vector<ScreenArea>& screens);

// What is known when the user clicks the status item: the point the host gave (if it gave
// one), the pointer (where the platform can tell it) and the last point that was taken.
struct ActivationClues {
  std::optional<platform::ui::Point> hostPoint;
  std::optional<platform::ui::Point> pointer;
  std::optional<platform::ui::Point> lastGood;
};

// How far from the pointer a host's point may lie and still be the item's place. Hosts give
// the item's corner or centre, or the press, all within a panel's thickness or an icon's
// width; a point farther away is a host's guess (MATE gives (0, y)).
constexpr double hostPointReach = 160.0;

// Where the item the user clicked lies: the host's point while it is on a screen and (where
// the pointer is known) near it; otherwise the pointer; otherwise the last good point.
std::optional<platform::ui::Point> activationPoint(const ActivationClues& clues,
                                                   const std::vector<ScreenArea>& screens);

// The screen that holds `point`, or else the nearest one; none without screens.
std::optional<ScreenArea> screenAt(platform::ui::Point point,
                                   const std::vector<ScreenArea>& screens);

// The tallest panel that fits under or over the item within its screen's work area.
double roomBesideItem(platform::ui::Rect item, const std::vector<ScreenArea>& screens);

// Where a panel of `size` opens for the item at `item`, centred on `anchor` horizontally:
// inside the work area of the item's screen, under the item on a top bar and above it on a
// bottom bar (beside it for a side bar), never over it. An item in a bar outside the work
// area has the panel against the bar (4 device pixels off), however far the item's strip
// reaches into the work area (at a scale of 2 it is twice the bar's thickness). A panel too
// large for any side of the item is kept on the work area first.
platform::ui::Rect placePanel(platform::ui::Rect item, platform::ui::Rect anchor,
                              platform::ui::Size size, const std::vector<ScreenArea>& screens);

// A dock's reservation along the edges of the whole display (X11's _NET_WM_STRUT_PARTIAL:
// a thickness per edge, and the span along that edge it holds; _NET_WM_STRUT spans it all).
struct DockStrut {
  double left = 0, right = 0, top = 0, bottom = 0;
  double leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
  double topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
};

// The part of `frame` (a screen of a display of `display` size) that the docks leave free:
// each reservation that reaches into the screen takes its edge's band off. For window managers
// that publish no work area (i3), where the bars say what they hold only in their struts.
platform::ui::Rect workAreaFromStruts(platform::ui::Rect frame, platform::ui::Size display,
                                      const std::vector<DockStrut>& struts);

// Whether a host's point can be the item's place on a Wayland session, where the pointer is
// not known: on a screen, in a bar (outside the work area, or near an edge where the bar's
// size is not known), and not a point inside the icon (both coordinates smaller than an icon,
// as Waybar sends: relative to the icon, not to the screen).
bool plausibleWaylandHostPoint(platform::ui::Point point, const std::vector<ScreenArea>& screens);

// The item's place on a Wayland session: the host's point where plausible, else the last good
// point; none where neither is had (then the panel goes to the bar's end: statusCornerPoint).
std::optional<platform::ui::Point> waylandActivationPoint(const ActivationClues& clues,
                                                          const std::vector<ScreenArea>& screens);

// Where a panel of `size` opens on `screen` when nothing says where the item is: at the bar's
// right end, where status items sit, flush with the bar and inside the work area: under a top
// bar (or at the top where no bar is known), above a bottom bar.
platform::ui::Rect panelAtStatusCorner(platform::ui::Size size, const ScreenArea& screen);

// How near a screen's edge a host's point must lie to be in a bar whose size is not known.
constexpr double barReach = 64.0;
// Points whose both coordinates are smaller than this are taken as relative to the icon.
constexpr double iconReach = 32.0;

}  // namespace platform::qt
