/*
 * Stands in for the user by calling the input entry points of windows and events directly. Calls
 * that take a view need it to be in a visible window, and aim at the centre of its frame. No state
 * is kept between calls.
 */
#include "platform/headless/Driver.h"

#include "platform/RunLoop.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::headless {

namespace {

ui::Point centreInWindow(const ui::View& view) {
  const ui::Rect frame = view.frameInWindow();
  // A frame at (10, 20) of 100 x 40 gives (60, 40).
  return ui::Point{frame.minX() + frame.size.width / 2.0, frame.minY() + frame.size.height / 2.0};
}

ManualEventLoop* manualLoop() {
  // The pointer form of dynamic_cast yields null for another kind of loop, which runPending
  // reports as false.
  return dynamic_cast<ManualEventLoop*>(&RunLoop::main().implementation());
}

}  // namespace

bool Driver::click(const ui::View& view) {
  ui::Window* window = view.window();
  if (window == nullptr || !window->isVisible()) {
    return false;
  }
  window->mouseDown(centreInWindow(view));
  return true;
}

bool Driver::movePointerTo(const ui::View& view) {
  ui::Window* window = view.window();
  if (window == nullptr || !window->isVisible()) {
    return false;
  }
  window->pointerMoved(centreInWindow(view));
  return true;
}

void Driver::movePointer(ui::Window& window, ui::Point location) {
  window.pointerMoved(location);
}

void Driver::movePointerOut(ui::Window& window) {
  window.pointerLeft();
}

void Driver::sendToOtherApplication(ui::EventType type, ui::Point locationOnScreen) {
  ui::Event::dispatchToGlobalMonitors(ui::Event(type, locationOnScreen, nullptr, locationOnScreen));
}

ui::View* Driver::findView(ui::View& root, std::string_view identifier) {
  if (root.identifier() == identifier) {
    return &root;
  }
  for (const auto& subview : root.subviews()) {
    // A whole subtree is searched before the next sibling, so among duplicate identifiers the
    // first in that order wins.
    if (ui::View* found = findView(*subview, identifier)) {
      return found;
    }
  }
  return nullptr;
}

bool Driver::runPending() {
  ManualEventLoop* loop = manualLoop();
  if (loop == nullptr) {
    return false;
  }
  loop->runPending();
  return true;
}

}  // namespace platform::headless
