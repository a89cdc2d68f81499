/*
 * Holds one content view and passes geometry and pointer input on to it. The view is placed at the
 * origin in the window's size, so window coordinates can go straight into its hit test. Changes
 * are reported to the peer with the content view as their subject, so nothing is reported while
 * there is none.
 */
#include "platform/ui/Window.h"

#include "ResponderChain.h"

namespace platform::ui {

Window::Window(Rect frameOnScreen) : frame_(frameOnScreen) {}

Window::~Window() {
  if (contentView_) {
    contentView_->setWindow(nullptr);
    unlinkResponder(*contentView_, this);
  }
}

void Window::setFrame(Rect frameOnScreen) {
  frame_ = frameOnScreen;
  if (contentView_) {
    contentView_->setFrame(Rect{Point{}, frame_.size});
  }
  notifyPeer(ViewChange::Frame);
}

void Window::setContentView(std::shared_ptr<View> view) {
  if (view == contentView_) {
    return;
  }
  if (contentView_) {
    contentView_->setWindow(nullptr);
    unlinkResponder(*contentView_, this);
  }
  pointerTracking_.reset();
  contentView_ = std::move(view);
  if (contentView_) {
    // A view is in one window at a time.
    if (Window* other = contentView_->window();
        other != nullptr && other != this && other->contentView_ == contentView_) {
      // This clears the view's window pointer and its responder link, so it has to come before
      // both are set for this window below.
      other->setContentView(nullptr);
    }
    contentView_->removeFromSuperview();
    contentView_->setFrame(Rect{Point{}, frame_.size});
    linkResponder(*contentView_, this);
    contentView_->setWindow(this);
  }
  notifyPeer(ViewChange::Subviews);
}

void Window::setVisible(bool visible) {
  visible_ = visible;
  if (!visible_) {
    // Moves are ignored while the window is hidden, so tracking is told here that the pointer has
    // gone.
    pointerTracking_.pointerLeft(*this);
  }
  notifyPeer(ViewChange::Hidden);
}

void Window::pointerMoved(Point location) {
  if (visible_ && contentView_) {
    pointerTracking_.pointerMoved(*this, location);
  }
}

void Window::pointerLeft() {
  pointerTracking_.pointerLeft(*this);
}

void Window::mouseDown(Point location) {
  if (!visible_ || !contentView_) {
    return;
  }
  // Keeps the view alive through its own action, which may take it out of the tree.
  View* hit = contentView_->hitTest(location);
  if (hit == nullptr) {
    return;
  }
  std::shared_ptr<View> keep = hit->weak_from_this().lock();
  hit->mouseDown(Event(EventType::LeftMouseDown, location, this, convertToScreen(location)));
}

Point Window::convertToScreen(Point location) const {
  // With the window at (100, 50), a click at (10, 5) is at (110, 55) on the screen.
  return Point{frame_.origin.x + location.x, frame_.origin.y + location.y};
}

void Window::notifyPeer(ViewChange change) {
  if (peer_ && contentView_) {
    peer_->viewChanged(*contentView_, change);
  }
}

}  // namespace platform::ui
