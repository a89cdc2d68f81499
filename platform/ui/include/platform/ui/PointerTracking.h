#pragma once

#include <memory>
#include <vector>

#include "platform/Export.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class TrackingArea;
class View;
class Window;

// A window's pointer: which tracking areas it is in, and the enter/exit events as it moves.
// Part of Window; not used on its own.
class PLATFORM_API PointerTracking {
 public:
  // Tells the owners of the areas of every shown view whose inside/outside state changes.
  void pointerMoved(Window& window, Point location);
  // Every area the pointer was in hears mouseExited.
  void pointerLeft(Window& window);
  // Forgets the areas without telling anyone (the window's content was replaced).
  void reset();

 private:
  struct Entry {
    std::weak_ptr<View> view;
    std::weak_ptr<TrackingArea> area;
  };
  // The areas the pointer is in now, held weakly: a removed area or a dead view is forgotten.
  std::vector<Entry> inside_;
  Point last_;
};

}  // namespace platform::ui
