#pragma once

#include <memory>

#include "platform/Export.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace platform::ui {

// A panel shown next to an anchor rectangle of a view. Showing loads the content controller's
// view and runs its viewWillAppear; closing runs viewDidDisappear. It closes only when told to.
class PLATFORM_API Popover : public Object {
 public:
  Popover();
  ~Popover() override;

  void setContentViewController(std::shared_ptr<ViewController> controller);
  const std::shared_ptr<ViewController>& contentViewController() const { return controller_; }

  // Shows the popover against `edge` of `rect` (in `view`'s coordinates): loads the
  // controller's view, makes it the window's content (the window takes the view's size), runs
  // viewWillAppear, then lets the backend place the window (UiBackend::popoverWillShow).
  // Showing a shown popover only moves it. Without a content controller it opens empty.
  void showRelativeToRect(Rect rect, View* view, RectEdge edge);
  // Hides the window, tells the backend (popoverDidClose), then runs viewDidDisappear. Nothing
  // when not shown.
  void performClose(Object* sender);
  bool isShown() const { return shown_; }

  // Where it was last shown (for backends and tests).
  Rect positioningRect() const { return positioningRect_; }
  // None once the view has gone (when it was held by a shared pointer).
  View* positioningView() const;
  RectEdge preferredEdge() const { return preferredEdge_; }
  // The anchor rectangle in screen coordinates (through the view's window; a view in no window
  // counts as if its top-most superview were at the screen's origin).
  Rect anchorOnScreen() const;
  Window& window() { return window_; }

 private:
  std::shared_ptr<ViewController> controller_;
  Window window_;
  bool shown_ = false;
  Rect positioningRect_;
  View* positioningView_ = nullptr;
  std::weak_ptr<View> positioningViewRef_;
  bool positioningViewShared_ = false;
  RectEdge preferredEdge_ = RectEdge::MinY;
};

}  // namespace platform::ui
