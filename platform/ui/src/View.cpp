#include "platform/ui/View.h"

#include <algorithm>

#include "ResponderChain.h"
#include "platform/ui/Coder.h"
#include "platform/ui/Window.h"

namespace platform::ui {

View::View(Rect frame) : frame_(frame) {}

View::View(const Coder& coder) : frame_(coder.frame()) {
  identifier_ = coder.string("id").value_or("");
  alpha_ = std::clamp(coder.number("alpha").value_or(1.0), 0.0, 1.0);
  hidden_ = coder.flag("hidden");
  accessibilityLabel_ = coder.string("accessibilityLabel").value_or("");
}

View::~View() {
  // Subviews that someone else still holds must not point back at us.
  for (const auto& subview : subviews_) {
    subview->superview_ = nullptr;
    unlinkResponder(*subview, this);
    subview->setWindow(nullptr);
  }
}

void View::setFrame(Rect frame) {
  if (frame == frame_) {
    return;
  }
  frame_ = frame;
  notify(ViewChange::Frame);
}

void View::addSubview(std::shared_ptr<View> view) {
  // A view can't hold itself or one of its ancestors: the tree would become a cycle.
  for (const View* ancestor = this; ancestor != nullptr; ancestor = ancestor->superview_) {
    if (ancestor == view.get()) {
      return;
    }
  }
  if (!view) {
    return;
  }
  view->removeFromSuperview();
  view->superview_ = this;
  linkResponder(*view, this);
  subviews_.push_back(view);
  view->setWindow(window_);
  notify(ViewChange::Subviews);
}

void View::removeFromSuperview() {
  View* parent = superview_;
  if (parent == nullptr) {
    return;
  }
  auto found =
      std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                   [this](const std::shared_ptr<View>& child) { return child.get() == this; });
  // Keeps this view alive until the links are undone, whoever else holds it.
  std::shared_ptr<View> self;
  if (found != parent->subviews_.end()) {
    self = std::move(*found);
    parent->subviews_.erase(found);
  }
  superview_ = nullptr;
  unlinkResponder(*this, parent);
  setWindow(nullptr);
  parent->notify(ViewChange::Subviews);
}

Window* View::window() const {
  return window_;
}

void View::setAlphaValue(double alpha) {
  const double clamped = std::clamp(alpha, 0.0, 1.0);
  if (clamped == alpha_) {
    return;
  }
  alpha_ = clamped;
  notify(ViewChange::Alpha);
}

void View::setHidden(bool hidden) {
  if (hidden == hidden_) {
    return;
  }
  hidden_ = hidden;
  notify(ViewChange::Hidden);
}

void View::setAccessibilityLabel(std::string label) {
  if (label == accessibilityLabel_) {
    return;
  }
  accessibilityLabel_ = std::move(label);
  notify(ViewChange::Content);
}

void View::setToolTip(std::string toolTip) {
  if (toolTip == toolTip_) {
    return;
  }
  toolTip_ = std::move(toolTip);
  notify(ViewChange::Content);
}

void View::addTrackingArea(std::shared_ptr<TrackingArea> area) {
  if (area &&
      std::find(trackingAreas_.begin(), trackingAreas_.end(), area) == trackingAreas_.end()) {
    trackingAreas_.push_back(std::move(area));
  }
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea>& area) {
  trackingAreas_.erase(std::remove(trackingAreas_.begin(), trackingAreas_.end(), area),
                       trackingAreas_.end());
}

Point View::convertToWindow(Point point) const {
  for (const View* view = this; view != nullptr; view = view->superview_) {
    point.x += view->frame_.origin.x;
    point.y += view->frame_.origin.y;
  }
  return point;
}

Point View::convertFromWindow(Point point) const {
  const Point origin = convertToWindow(Point{});
  return Point{point.x - origin.x, point.y - origin.y};
}

Rect View::frameInWindow() const {
  return Rect{convertToWindow(Point{}), frame_.size};
}

View* View::hitTest(Point pointInSuperview) {
  if (hidden_ || !frame_.contains(pointInSuperview)) {
    return nullptr;
  }
  const Point local{pointInSuperview.x - frame_.origin.x, pointInSuperview.y - frame_.origin.y};
  // Later subviews lie on top.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    if (View* hit = (*it)->hitTest(local)) {
      return hit;
    }
  }
  return this;
}

void View::mouseDown(const Event& event) {
  // Not handled here: on to the view that holds this one, as along the responder chain, so a
  // plain view lying over a button (the popover's anchor in the status item) does not swallow
  // the button's clicks.
  View* parent = superview_;
  if (parent == nullptr) {
    return;
  }
  // The parent's action may take it out of the tree.
  const std::shared_ptr<View> keep = parent->weak_from_this().lock();
  parent->mouseDown(event);
}

void View::updateLayer() {
  notify(ViewChange::Layer);
}

void View::setWindow(Window* window) {
  window_ = window;
  for (const auto& subview : subviews_) {
    subview->setWindow(window);
  }
}

void View::notify(ViewChange change) {
  if (peer_) {
    peer_->viewChanged(*this, change);
  }
}

}  // namespace platform::ui
