#pragma once

namespace platform::ui {

// View coordinates are in points, origin at the top-left corner, y growing downwards (as on
// X11 and in Qt). A view's frame is in its superview's coordinates, its bounds in its own.
struct Point {
  double x = 0.0;
  double y = 0.0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0.0;
  double height = 0.0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;
  friend bool operator==(const Rect&, const Rect&) = default;

  double minX() const { return origin.x; }
  double minY() const { return origin.y; }
  double maxX() const { return origin.x + size.width; }
  double maxY() const { return origin.y + size.height; }
  // Half-open: the far edges belong to the neighbour.
  bool contains(Point p) const {
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }
};

inline Rect makeRect(double x, double y, double width, double height) {
  return Rect{Point{x, y}, Size{width, height}};
}
inline double rectWidth(const Rect& r) {
  return r.size.width;
}
inline double rectHeight(const Rect& r) {
  return r.size.height;
}

// Edges of a rectangle, with the raw values of the desktop toolkit the program was designed on.
// MinY is the edge that faces away from the status bar: a popover shown against it opens below
// an item of a top bar.
enum class RectEdge { MinX = 0, MinY = 1, MaxX = 2, MaxY = 3 };

}  // namespace platform::ui
