#pragma once

#include "platform/Export.h"
#include "platform/ui/Control.h"

namespace platform::ui {

// A horizontal slider over [minValue, maxValue] (0 to 100 unless the interface says otherwise).
// Setting the value from code never sends the action; only the user's changes do.
class PLATFORM_API Slider : public Control {
 public:
  explicit Slider(Rect frame = {});
  // Attributes: min, max, value.
  explicit Slider(const Coder& coder);
  ~Slider() override;

  double doubleValue() const { return value_; }
  void setDoubleValue(double value);  // clamped into the range; no action
  double minValue() const { return min_; }
  double maxValue() const { return max_; }

  // The user moved the knob to `value` (clamped): stores it and sends the action, also while
  // tracking.
  void userSetValue(double value);
  // While the user drags (between beginTracking and endTracking), programmatic values are
  // dropped, not shown, so a refresh in the middle of a drag doesn't pull the knob back. They
  // are not applied when the drag ends either: the user's value stands until the next
  // programmatic set, which after a seek already reports the new position.
  bool isTracking() const { return tracking_; }
  void beginTracking();
  void endTracking();

  // A press at a point of the track: moves the knob there as the user would (the left edge is
  // the minimum, the right edge the maximum).
  void mouseDown(const Event& event) override;

 private:
  void store(double value);

  double min_ = 0.0;
  double max_ = 100.0;
  double value_ = 0.0;
  bool tracking_ = false;
};

}  // namespace platform::ui
