#include "panel/PanelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::qt {

using platform::ui::Point;
using platform::ui::Rect;
using platform::ui::Size;

namespace {

// Room between the item and the panel, as a popover's arrow would leave.
constexpr double itemGap = 4.0;

double distanceToRect(Point p, const Rect& r) {
  const double dx = std::max({r.minX() - p.x, 0.0, p.x - r.maxX()});
  const double dy = std::max({r.minY() - p.y, 0.0, p.y - r.maxY()});
  return std::hypot(dx, dy);
}

bool onSomeScreen(Point p, const std::vector<ScreenArea>& screens) {
  return std::any_of(screens.begin(), screens.end(),
                     [p](const ScreenArea& s) { return s.frame.contains(p); });
}

// `origin` moved so that [origin, origin + length) lies in [low, high), low winning when
// the length doesn't fit.
double clampInto(double origin, double length, double low, double high) {
  return std::max(low, std::min(origin, high - length));
}

bool fits(const Rect& r, const Rect& area) {
  return r.minX() >= area.minX() && r.minY() >= area.minY() && r.maxX() <= area.maxX() &&
         r.maxY() <= area.maxY();
}

// The work area within the screen, where the desktop gives a usable one. At a scale of 2 Qt
// rounds an odd number of device pixels to a work area a point past the screen's edge: what
// lies on the screen of it still counts.
Rect usableArea(const ScreenArea& screen) {
  const Rect& work = screen.workArea;
  const Rect& frame = screen.frame;
  const double left = std::max(work.minX(), frame.minX());
  const double top = std::max(work.minY(), frame.minY());
  const double right = std::min(work.maxX(), frame.maxX());
  const double bottom = std::min(work.maxY(), frame.maxY());
  if (work.size.width > 0.0 && work.size.height > 0.0 && right > left && bottom > top) {
    return Rect{{left, top}, {right - left, bottom - top}};
  }
  return frame;
}

// Where a panel beside the item begins: its top under the item, its bottom over it, its left
// edge right of it, its right edge left of it. Against the item, but no farther out than the
// work area's edge; and an item whose middle lies in a bar outside the work area has the
// panel against that bar, since its strip (sized in our points) may reach far into the work
// area at a large scale.
struct PanelEdges {
  double top;
  double bottom;
  double left;
  double right;
};

PanelEdges panelEdges(const Rect& item, const ScreenArea& screen) {
  const Rect area = usableArea(screen);
  const Point centre{item.minX() + item.size.width / 2.0, item.minY() + item.size.height / 2.0};
  const double barGap = itemGap / (screen.devicePixelRatio > 0.0 ? screen.devicePixelRatio : 1.0);
  PanelEdges edges{
      std::max(item.maxY() + itemGap, area.minY()), std::min(item.minY() - itemGap, area.maxY()),
      std::max(item.maxX() + itemGap, area.minX()), std::min(item.minX() - itemGap, area.maxX())};
  if (centre.y < area.minY()) {
    edges.top = std::min(edges.top, area.minY() + barGap);
  }
  // The work area ends before its maxY (and maxX): a centre on that row is the bar's first.
  if (centre.y >= area.maxY()) {
    edges.bottom = std::max(edges.bottom, area.maxY() - barGap);
  }
  if (centre.x < area.minX()) {
    edges.left = std::min(edges.left, area.minX() + barGap);
  }
  if (centre.x >= area.maxX()) {
    edges.right = std::max(edges.right, area.maxX() - barGap);
  }
  return edges;
}

}  // namespace

Point fromDevicePixels(Point point, const std::vector<ScreenArea>& screens) {
  for (const ScreenArea& screen : screens) {
    const double ratio = screen.devicePixelRatio > 0.0 ? screen.devicePixelRatio : 1.0;
    const Rect& frame = screen.frame;
    const Rect native{frame.origin, {frame.size.width * ratio, frame.size.height * ratio}};
    if (native.contains(point)) {
      return {frame.minX() + (point.x - frame.minX()) / ratio,
              frame.minY() + (point.y - frame.minY()) / ratio};
    }
  }
  return point;
}

std::optional<Point> activationPoint(const ActivationClues& clues,
                                     const std::vector<ScreenArea>& screens) {
  if (clues.hostPoint && onSomeScreen(*clues.hostPoint, screens)) {
    const bool nearPointer =
        !clues.pointer || std::hypot(clues.hostPoint->x - clues.pointer->x,
                                     clues.hostPoint->y - clues.pointer->y) <= hostPointReach;
    if (nearPointer) {
      return clues.hostPoint;
    }
  }
  if (clues.pointer && onSomeScreen(*clues.pointer, screens)) {
    return clues.pointer;
  }
  return clues.lastGood;
}

std::optional<ScreenArea> screenAt(Point point, const std::vector<ScreenArea>& screens) {
  std::optional<ScreenArea> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (const ScreenArea& screen : screens) {
    const double distance = distanceToRect(point, screen.frame);
    if (distance < best) {
      best = distance;
      nearest = screen;
    }
  }
  return nearest;
}

double roomBesideItem(Rect item, const std::vector<ScreenArea>& screens) {
  const auto screen = screenAt(
      {item.minX() + item.size.width / 2.0, item.minY() + item.size.height / 2.0}, screens);
  if (!screen) {
    return std::numeric_limits<double>::infinity();
  }
  const Rect area = usableArea(*screen);
  const PanelEdges edges = panelEdges(item, *screen);
  return std::max(area.maxY() - edges.top, edges.bottom - area.minY());
}

Rect placePanel(Rect item, Rect anchor, Size size, const std::vector<ScreenArea>& screens) {
  const Point itemCentre{item.minX() + item.size.width / 2.0, item.minY() + item.size.height / 2.0};
  const auto screen = screenAt(itemCentre, screens);
  if (!screen) {
    return Rect{{anchor.minX() + anchor.size.width / 2.0 - size.width / 2.0, item.maxY() + itemGap},
                size};
  }
  const Rect area = usableArea(*screen);
  const double centreX = anchor.minX() + anchor.size.width / 2.0;
  const double x = clampInto(centreX - size.width / 2.0, size.width, area.minX(), area.maxX());
  const double y =
      clampInto(itemCentre.y - size.height / 2.0, size.height, area.minY(), area.maxY());
  const PanelEdges edges = panelEdges(item, *screen);
  const Rect below{{x, edges.top}, size};
  const Rect above{{x, edges.bottom - size.height}, size};
  const Rect right{{edges.left, y}, size};
  const Rect left{{edges.right - size.width, y}, size};

  // A bar in the upper half of the screen opens downwards, one in the lower half upwards;
  // a side bar opens towards the middle.
  const bool upperHalf = itemCentre.y < screen->frame.minY() + screen->frame.size.height / 2.0;
  const bool leftHalf = itemCentre.x < screen->frame.minX() + screen->frame.size.width / 2.0;
  const Rect vertical[] = {upperHalf ? below : above, upperHalf ? above : below};
  const Rect horizontal[] = {leftHalf ? right : left, leftHalf ? left : right};
  for (const Rect& candidate : vertical) {
    if (fits(candidate, area)) {
      return candidate;
    }
  }
  for (const Rect& candidate : horizontal) {
    if (fits(candidate, area)) {
      return candidate;
    }
  }
  // Too large for any side of the item: on the work area, from the item's roomier side.
  const double roomBelow = area.maxY() - item.maxY();
  const double roomAbove = item.minY() - area.minY();
  const Rect preferred = roomBelow >= roomAbove ? below : above;
  return Rect{{x, clampInto(preferred.minY(), size.height, area.minY(), area.maxY())}, size};
}

Rect workAreaFromStruts(Rect frame, Size display, const std::vector<DockStrut>& struts) {
  double left = frame.minX();
  double top = frame.minY();
  double right = frame.maxX();
  double bottom = frame.maxY();
  // Whether [start, end] (end inclusive, as X counts) meets [low, high).
  const auto spans = [](double start, double end, double low, double high) {
    return end >= start && start < high && end + 1.0 > low;
  };
  for (const DockStrut& s : struts) {
    if (s.top > frame.minY() && spans(s.topStartX, s.topEndX, frame.minX(), frame.maxX())) {
      top = std::max(top, std::min(s.top, frame.maxY()));
    }
    const double bottomEdge = display.height - s.bottom;
    if (s.bottom > 0 && bottomEdge < frame.maxY() &&
        spans(s.bottomStartX, s.bottomEndX, frame.minX(), frame.maxX())) {
      bottom = std::min(bottom, std::max(bottomEdge, frame.minY()));
    }
    if (s.left > frame.minX() && spans(s.leftStartY, s.leftEndY, frame.minY(), frame.maxY())) {
      left = std::max(left, std::min(s.left, frame.maxX()));
    }
    const double rightEdge = display.width - s.right;
    if (s.right > 0 && rightEdge < frame.maxX() &&
        spans(s.rightStartY, s.rightEndY, frame.minY(), frame.maxY())) {
      right = std::min(right, std::max(rightEdge, frame.minX()));
    }
  }
  if (right <= left || bottom <= top) {
    return frame;  // docks that would leave nothing are not believed
  }
  return platform::ui::makeRect(left, top, right - left, bottom - top);
}

bool plausibleWaylandHostPoint(Point point, const std::vector<ScreenArea>& screens) {
  if (point.x < iconReach && point.y < iconReach) {
    return false;
  }
  for (const ScreenArea& screen : screens) {
    if (!screen.frame.contains(point)) {
      continue;
    }
    const Rect& frame = screen.frame;
    const Rect area = usableArea(screen);
    if (area.size.width < frame.size.width || area.size.height < frame.size.height) {
      // The bars are where the work area is not (a point a few pixels into it still counts).
      const Rect grown{{area.minX() + itemGap, area.minY() + itemGap},
                       {area.size.width - 2 * itemGap, area.size.height - 2 * itemGap}};
      return !grown.contains(point);
    }
    return point.y - frame.minY() < barReach || frame.maxY() - point.y < barReach ||
           point.x - frame.minX() < barReach || frame.maxX() - point.x < barReach;
  }
  return false;
}

std::optional<Point> waylandActivationPoint(const ActivationClues& clues,
                                            const std::vector<ScreenArea>& screens) {
  if (clues.hostPoint && plausibleWaylandHostPoint(*clues.hostPoint, screens)) {
    return clues.hostPoint;
  }
  return clues.lastGood;
}

Rect panelAtStatusCorner(Size size, const ScreenArea& screen) {
  const Rect area = usableArea(screen);
  const double topBar = area.minY() - screen.frame.minY();
  const double bottomBar = screen.frame.maxY() - area.maxY();
  const double x = std::max(area.minX(), area.maxX() - size.width);
  const double y =
      bottomBar > topBar ? std::max(area.minY(), area.maxY() - size.height) : area.minY();
  return Rect{{x, y}, size};
}

}  // namespace platform::qt
