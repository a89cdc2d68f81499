#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/ui/Coder.h"
#include "platform/ui/Event.h"

namespace platform::ui {

Slider::Slider(Rect frame) : Control(frame) {}

Slider::Slider(const Coder& coder) : Control(coder) {
  const double min = coder.number("min").value_or(0.0);
  const double max = coder.number("max").value_or(100.0);
  // An empty or inverted range would make every value meaningless; keep the default one.
  if (min < max) {
    min_ = min;
    max_ = max;
  }
  value_ = std::clamp(coder.number("value").value_or(min_), min_, max_);
}

Slider::~Slider() = default;

void Slider::setDoubleValue(double value) {
  if (tracking_) {
    return;
  }
  store(value);
}

void Slider::userSetValue(double value) {
  store(value);
  sendAction();
}

void Slider::beginTracking() {
  tracking_ = true;
}

void Slider::endTracking() {
  tracking_ = false;
}

void Slider::mouseDown(const Event& event) {
  if (!isEnabled()) {
    return;
  }
  const double width = frame().size.width;
  const double x = convertFromWindow(event.locationInWindow()).x;
  const double fraction = width > 0.0 ? std::clamp(x / width, 0.0, 1.0) : 0.0;
  userSetValue(min_ + fraction * (max_ - min_));
}

void Slider::store(double value) {
  // NaN compares false everywhere and would slip through clamp; it means "no position".
  const double stored = value == value ? std::clamp(value, min_, max_) : min_;
  if (stored == value_) {
    return;
  }
  value_ = stored;
  notify(ViewChange::Content);
}

}  // namespace platform::ui
