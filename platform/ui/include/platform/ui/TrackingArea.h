#pragma once

#include <cstdint>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Responder;

using TrackingOptions = std::uint32_t;
constexpr TrackingOptions TrackingMouseEnteredAndExited = 0x01;
constexpr TrackingOptions TrackingActiveAlways = 0x80;

// A rectangle of a view (in the view's own coordinates, fixed when made) whose owner is told
// when the pointer enters and leaves it, whichever application is active.
class PLATFORM_API TrackingArea : public Object {
 public:
  TrackingArea(Rect rect, TrackingOptions options, Responder* owner, void* userInfo = nullptr);
  ~TrackingArea() override;

  Rect rect() const { return rect_; }
  TrackingOptions options() const { return options_; }
  Responder* owner() const { return owner_; }
  void* userInfo() const { return userInfo_; }

  // Kept by the window's pointer tracking: whether the pointer is inside now.
  bool pointerInside() const { return pointerInside_; }
  void setPointerInside(bool inside) { pointerInside_ = inside; }

 private:
  Rect rect_;
  TrackingOptions options_;
  Responder* owner_;
  void* userInfo_;
  bool pointerInside_ = false;
};

}  // namespace platform::ui
