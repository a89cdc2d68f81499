#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/ViewPeer.h"

namespace platform::ui {

class Window;
class Coder;

// A rectangle of the interface with subviews. Views are shared objects: a superview holds its
// subviews; make them with std::make_shared.
class PLATFORM_API View : public Responder, public std::enable_shared_from_this<View> {
 public:
  explicit View(Rect frame = {});
  // From an interface file's entry (frame, identifier, alpha, hidden, accessibilityLabel).
  explicit View(const Coder& coder);
  ~View() override;

  Rect frame() const { return frame_; }
  void setFrame(Rect frame);
  // Origin (0, 0), the frame's size.
  Rect bounds() const { return Rect{Point{}, frame_.size}; }

  // Takes the view out of its old superview first. Adding the view itself or an ancestor does
  // nothing.
  void addSubview(std::shared_ptr<View> view);
  void removeFromSuperview();
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  View* superview() const { return superview_; }
  Window* window() const;

  double alphaValue() const { return alpha_; }
  void setAlphaValue(double alpha);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);

  void addTrackingArea(std::shared_ptr<TrackingArea> area);
  void removeTrackingArea(const std::shared_ptr<TrackingArea>& area);
  const std::vector<std::shared_ptr<TrackingArea>>& trackingAreas() const { return trackingAreas_; }

  // What assistive technology (a screen reader) calls the view: "Next track" for a button that
  // shows only a sign. Empty: the backend's own reading (a label's text, say).
  const std::string& accessibilityLabel() const { return accessibilityLabel_; }
  void setAccessibilityLabel(std::string label);

  // The text shown while the pointer rests on the view. Hosts that give a tool tip a heading
  // (a status item's on a panel) take its first line as the heading and the rest as the body.
  const std::string& toolTip() const { return toolTip_; }
  void setToolTip(std::string toolTip);

  // The name the interface file gives the view (for tests and diagnostics).
  const std::string& identifier() const { return identifier_; }

  // Coordinate conversion to the window's content coordinates and back.
  Point convertToWindow(Point point) const;
  Point convertFromWindow(Point point) const;
  Rect frameInWindow() const;

  // The deepest visible subview (or this view) under a point in this view's superview's
  // coordinates; none when outside.
  View* hitTest(Point pointInSuperview);

  // A press inside the view (backends and tests). Controls act; a plain view passes it on to
  // its superview.
  virtual void mouseDown(const Event& event);

  // Asks the view to bring its drawing up to date now.
  virtual void updateLayer();

  ViewPeer* peer() const { return peer_.get(); }
  void setPeer(std::unique_ptr<ViewPeer> peer) { peer_ = std::move(peer); }
  // Called when the view or one of its superviews is put into a window or taken out of one.
  void setWindow(Window* window);

 protected:
  void notify(ViewChange change);

 private:
  Rect frame_;
  View* superview_ = nullptr;
  Window* window_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<TrackingArea>> trackingAreas_;
  double alpha_ = 1.0;
  bool hidden_ = false;
  std::string identifier_;
  std::string accessibilityLabel_;
  std::string toolTip_;
  std::unique_ptr<ViewPeer> peer_;
};

}  // namespace platform::ui
