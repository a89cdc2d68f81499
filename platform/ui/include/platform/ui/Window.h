#pragma once

#include <memory>

#include "platform/Export.h"
#include "platform/ui/Event.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/PointerTracking.h"
#include "platform/ui/Responder.h"
#include "platform/ui/View.h"

namespace platform::ui {

// A top-level surface of the program (the status bar's strip, the popover's panel). Its frame
// is in screen coordinates; its content view fills it (setting either resizes the content view
// to the window's size, at origin 0, 0). Pointer input arrives here, from the
// backend or from a test, and is routed to views and tracking areas.
class PLATFORM_API Window : public Responder {
 public:
  explicit Window(Rect frameOnScreen = {});
  ~Window() override;

  Rect frame() const { return frame_; }
  void setFrame(Rect frameOnScreen);
  const std::shared_ptr<View>& contentView() const { return contentView_; }
  void setContentView(std::shared_ptr<View> view);

  bool isVisible() const { return visible_; }
  void setVisible(bool visible);

  // Pointer input in the window's content coordinates.
  // Moves the pointer: owners of tracking areas hear mouseEntered/mouseExited as the pointer
  // crosses their rectangles (fixed when the area was made), whatever application is active.
  void pointerMoved(Point location);
  // The pointer left the window altogether.
  void pointerLeft();
  // A left press: the view under the point gets mouseDown (buttons click, sliders jump).
  // A window that is not visible takes no pointer input.
  void mouseDown(Point location);

  Point convertToScreen(Point location) const;

  // The backend's counterpart (a top-level widget); notified of frame (Frame), visibility
  // (Hidden) and content view (Subviews) changes, with the content view as argument (not
  // notified while the window has none).
  ViewPeer* peer() const { return peer_.get(); }
  void setPeer(std::unique_ptr<ViewPeer> peer) { peer_ = std::move(peer); }

 private:
  void notifyPeer(ViewChange change);
  Rect frame_;
  std::shared_ptr<View> contentView_;
  bool visible_ = false;
  PointerTracking pointerTracking_;
  std::unique_ptr<ViewPeer> peer_;
};

}  // namespace platform::ui
