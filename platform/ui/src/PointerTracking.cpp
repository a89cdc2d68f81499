#include "platform/ui/PointerTracking.h"

#include <algorithm>

#include "platform/ui/Event.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui {

namespace {

struct Crossing {
  std::shared_ptr<View> view;
  std::shared_ptr<TrackingArea> area;
  bool entered;
};

void collect(const std::shared_ptr<View>& view,
             std::vector<std::pair<std::shared_ptr<View>, std::shared_ptr<TrackingArea>>>& out) {
  // Hidden views take no pointer events; transparent ones do.
  if (view->isHidden()) {
    return;
  }
  for (const auto& area : view->trackingAreas()) {
    out.emplace_back(view, area);
  }
  for (const auto& subview : view->subviews()) {
    collect(subview, out);
  }
}

bool stillInstalled(const View& view, const std::shared_ptr<TrackingArea>& area, Window& window) {
  const auto& areas = view.trackingAreas();
  return view.window() == &window && std::find(areas.begin(), areas.end(), area) != areas.end();
}

// Owners run code of their own (a hover button changes its alpha; a handler may remove views),
// so each crossing is checked again just before it is told.
void deliver(const std::vector<Crossing>& crossings, Window& window, Point location) {
  for (const auto& crossing : crossings) {
    if (!stillInstalled(*crossing.view, crossing.area, window)) {
      continue;
    }
    crossing.area->setPointerInside(crossing.entered);
    Responder* owner = crossing.area->owner();
    if (owner == nullptr) {
      continue;
    }
    const Event event(crossing.entered ? EventType::MouseEntered : EventType::MouseExited, location,
                      &window, window.convertToScreen(location));
    if (crossing.entered) {
      owner->mouseEntered(event);
    } else {
      owner->mouseExited(event);
    }
  }
}

}  // namespace

void PointerTracking::pointerMoved(Window& window, Point location) {
  last_ = location;
  std::vector<std::pair<std::shared_ptr<View>, std::shared_ptr<TrackingArea>>> areas;
  if (window.contentView()) {
    collect(window.contentView(), areas);
  }
  std::vector<Crossing> crossings;
  std::vector<Entry> insideNow;
  for (const auto& [view, area] : areas) {
    // The area's rectangle as it was made, wherever the view has grown to since.
    const Rect rect = area->rect();
    const Rect inWindow{view->convertToWindow(rect.origin), rect.size};
    const bool inside = inWindow.contains(location);
    if (inside != area->pointerInside()) {
      crossings.push_back(Crossing{view, area, inside});
    }
    if (inside) {
      insideNow.push_back(Entry{view, area});
    }
  }
  // Areas the pointer was in that no longer take part: one whose view was hidden hears that
  // the pointer left it; one that was removed, or whose view left the window, is forgotten.
  for (const auto& entry : inside_) {
    auto area = entry.area.lock();
    if (!area || std::any_of(areas.begin(), areas.end(),
                             [&](const auto& pair) { return pair.second == area; })) {
      continue;
    }
    auto view = entry.view.lock();
    if (view && stillInstalled(*view, area, window)) {
      crossings.push_back(Crossing{view, area, false});
    } else {
      area->setPointerInside(false);
    }
  }
  inside_ = std::move(insideNow);
  deliver(crossings, window, location);
}

void PointerTracking::pointerLeft(Window& window) {
  std::vector<Crossing> crossings;
  for (const auto& entry : inside_) {
    auto view = entry.view.lock();
    auto area = entry.area.lock();
    if (view && area && area->pointerInside()) {
      crossings.push_back(Crossing{view, area, false});
    }
  }
  inside_.clear();
  deliver(crossings, window, last_);
}

void PointerTracking::reset() {
  for (const auto& entry : inside_) {
    if (auto area = entry.area.lock()) {
      area->setPointerInside(false);
    }
  }
  inside_.clear();
}

}  // namespace platform::ui
