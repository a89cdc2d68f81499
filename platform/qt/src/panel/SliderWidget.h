#pragma once

#include <QSlider>

#include "panel/WidgetPeer.h"
#include "platform/ui/Slider.h"

namespace platform::qt {

// A horizontal slider over the model slider's range. A press on the track jumps the knob
// there; the value goes to the model (and its action) when the user lets go, and the model
// keeps refreshes from moving the knob while the user holds it.
class SliderWidget final : public QSlider {
 public:
  // Steps over the model's range: fine enough for a seek bar of any width.
  static constexpr int steps = 1000;

  SliderWidget(platform::ui::Slider& slider, QWidget* parent);
  ~SliderWidget() override;
  // Shows a model value without emitting anything; none that would leave the knob on the same
  // pixel (the slider's value may then lag the model's by less than a pixel's worth).
  void showValue(double value);
  double modelValueAt(int position) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool drawnAlike(int first, int second) const;
  platform::ui::Slider& slider_;
};

class SliderPeer final : public WidgetPeer {
 public:
  SliderPeer(platform::ui::Slider& slider, SliderWidget* widget, AttachWidgets attachSubview);

 private:
  void updateContent() override;
  platform::ui::Slider& slider_;
  SliderWidget* widget_;
};

}  // namespace platform::qt
