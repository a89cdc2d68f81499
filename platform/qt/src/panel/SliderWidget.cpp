#include "panel/SliderWidget.h"

#include <QProxyStyle>
#include <QSignalBlocker>
#include <QStyleOptionSlider>
#include <algorithm>
#include <cmath>

#include "panel/FocusRing.h"

namespace platform::qt {

namespace {

// A left press on the groove moves the knob to the press, as a seek bar should.
class JumpToPressStyle final : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons) {
      return Qt::LeftButton;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

SliderWidget::SliderWidget(platform::ui::Slider& slider, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), slider_(slider) {
  auto* style = new JumpToPressStyle;
  style->setParent(this);
  setStyle(style);
  setRange(0, steps);
  // A wheel notch moves one percent, a page ten.
  setSingleStep(steps / 100);
  setPageStep(steps / 10);
  // Tab reaches it; Left and Right then seek a percent, as a short drag would.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QSlider::sliderPressed, this, [this] { slider_.beginTracking(); });
  connect(this, &QSlider::sliderReleased, this, [this] {
    const double chosen = modelValueAt(value());
    // The model may put back a value it kept aside during the drag; the user's comes last.
    slider_.endTracking();
    slider_.userSetValue(chosen);
  });
  // Keyboard or wheel steps (no drag): straight to the model.
  connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
    if (action != QAbstractSlider::SliderMove && !isSliderDown()) {
      slider_.userSetValue(modelValueAt(sliderPosition()));
    }
  });
}

SliderWidget::~SliderWidget() = default;

void SliderWidget::paintEvent(QPaintEvent* event) {
  QSlider::paintEvent(event);
  if (hasFocus()) {
    paintFocusRing(*this);
  }
}

double SliderWidget::modelValueAt(int position) const {
  const double span = slider_.maxValue() - slider_.minValue();
  return slider_.minValue() + span * position / steps;
}

void SliderWidget::showValue(double value) {
  const double span = slider_.maxValue() - slider_.minValue();
  double fraction = span > 0.0 ? (value - slider_.minValue()) / span : 0.0;
  if (!std::isfinite(fraction)) {
    fraction = 0.0;
  }
  fraction = std::clamp(fraction, 0.0, 1.0);
  const int shown = static_cast<int>(std::lround(fraction * steps));
  // A playing track moves the value on every tick, but the knob a pixel only every few seconds:
  // a value drawn where the knob already is would only repaint the slider for nothing.
  const int current = QAbstractSlider::value();
  if (shown == current || drawnAlike(shown, current)) {
    return;
  }
  const QSignalBlocker blocker(this);
  setValue(shown);
}

bool SliderWidget::drawnAlike(int first, int second) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect knob =
      style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - knob.width();
  if (span <= 0) {
    return false;
  }
  return QStyle::sliderPositionFromValue(minimum(), maximum(), first, span) ==
         QStyle::sliderPositionFromValue(minimum(), maximum(), second, span);
}

SliderPeer::SliderPeer(platform::ui::Slider& slider, SliderWidget* widget,
                       AttachWidgets attachSubview)
    : WidgetPeer(slider, widget, attachSubview), slider_(slider), widget_(widget) {}

void SliderPeer::updateContent() {
  // The knob under the user's hand stays where the user holds it.
  if (widget_->isSliderDown() || slider_.isTracking()) {
    return;
  }
  widget_->showValue(slider_.doubleValue());
  widget_->setEnabled(slider_.isEnabled());
}

}  // namespace platform::qt
