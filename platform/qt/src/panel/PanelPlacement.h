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

}  // namespace platform::qt
