#pragma once

#include <string_view>

#include "platform/Export.h"
#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {
class View;
class Window;
}  // namespace platform::ui

namespace platform::headless {

// What a test does in place of a user, on any backend's model (the headless one above all).
// Everything goes through the windows' own input routing, as a real press or move would.
class PLATFORM_API Driver {
 public:
  // A left press at the view's centre, through its window: whatever view lies on top there
  // gets it. False when the view is in no visible window.
  static bool click(const ui::View& view);
  // Moves the pointer to the view's centre (tracking areas hear it). False as for click.
  static bool movePointerTo(const ui::View& view);
  // Moves the pointer to a point of the window's content.
  static void movePointer(ui::Window& window, ui::Point location);
  // The pointer leaves the window altogether.
  static void movePointerOut(ui::Window& window);
  // An event that the user sends to another application: it reaches the global monitors only.
  static void sendToOtherApplication(ui::EventType type, ui::Point locationOnScreen = {});
  // The first view with that identifier in the tree (depth first, the root included).
  static ui::View* findView(ui::View& root, std::string_view identifier);
  // Runs the blocks posted to a manual main run loop without moving time (e.g. pending status
  // lines). False when the main run loop is not a ManualEventLoop.
  static bool runPending();
};

}  // namespace platform::headless
