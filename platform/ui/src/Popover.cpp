/*
 * Keeps a popover's window, its shown flag and the UI backend in step. showRelativeToRect stores
 * the anchor and, on the first show, puts the controller's view into the window; performClose
 * hides it and tells the backend, then the controller. The anchor is converted to screen
 * coordinates on each request, so it follows a view that moves.
 */
#include "platform/ui/Popover.h"

#include "platform/ui/Backend.h"

namespace platform::ui {

Popover::Popover() = default;

Popover::~Popover() {
  // The backend may hold on to the popover while it is shown.
  if (shown_) {
    uiBackend().popoverDidClose(*this);
  }
}

void Popover::setContentViewController(std::shared_ptr<ViewController> controller) {
  controller_ = std::move(controller);
  if (!controller_) {
    window_.setContentView(nullptr);
  }
}

void Popover::showRelativeToRect(Rect rect, View* view, RectEdge edge) {
  positioningRect_ = rect;
  positioningView_ = view;
  positioningViewRef_ = view != nullptr ? view->weak_from_this() : std::weak_ptr<View>{};
  // Only a view owned by a shared_ptr can be seen to expire; for any other, positioningView
  // returns the pointer as given.
  positioningViewShared_ = !positioningViewRef_.expired();
  preferredEdge_ = edge;

  // A repeated show updates the anchor and calls the backend again, but doesn't reload the content
  // or repeat viewWillAppear.
  const bool wasShown = shown_;
  shown_ = true;
  if (!wasShown) {
    // Held for the call: the controller's callbacks may replace the popover's content.
    const std::shared_ptr<ViewController> controller = controller_;
    if (controller) {
      const std::shared_ptr<View> root = controller->view();
      const Rect frame = window_.frame();
      window_.setFrame(Rect{frame.origin, root->frame().size});
      window_.setContentView(root);
      controller->viewWillAppear();
      if (!shown_) {
        return;  // closed from inside viewWillAppear
      }
    }
  }
  uiBackend().popoverWillShow(*this);
  window_.setVisible(true);
}

void Popover::performClose(Object*) {
  if (!shown_) {
    return;
  }
  // Cleared before the calls below, so a performClose made from inside them returns at once.
  shown_ = false;
  window_.setVisible(false);
  uiBackend().popoverDidClose(*this);
  if (const std::shared_ptr<ViewController> controller = controller_) {
    controller->viewDidDisappear();
  }
}

View* Popover::positioningView() const {
  if (positioningViewShared_ && positioningViewRef_.expired()) {
    return nullptr;
  }
  return positioningView_;
}

Rect Popover::anchorOnScreen() const {
  const View* view = positioningView();
  if (view == nullptr) {
    return positioningRect_;
  }
  const Point inWindow = view->convertToWindow(positioningRect_.origin);
  const Point onScreen = view->window() ? view->window()->convertToScreen(inWindow) : inWindow;
  return Rect{onScreen, positioningRect_.size};
}

}  // namespace platform::ui
