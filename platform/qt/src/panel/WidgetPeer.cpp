#include "panel/WidgetPeer.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>

namespace platform::qt {

using platform::ui::View;
using platform::ui::ViewChange;

WidgetPeer::WidgetPeer(View& view, QWidget* widget, AttachWidgets attachSubview)
    : view_(view), widget_(widget), attachSubview_(attachSubview) {
  widget_->setMouseTracking(true);
}

WidgetPeer::~WidgetPeer() {
  // Without the application, deleting a widget touches freed state; the process is ending.
  if (widget_ && QCoreApplication::instance()) {
    delete widget_.data();
  }
}

void WidgetPeer::syncAll() {
  QWidget* widget = widget_.data();
  if (widget == nullptr) {
    return;
  }
  updateFrame();
  updateAlpha();
  widget->setVisible(!view_.isHidden());
  updateAccessibleName();
  updateContent();
}

void WidgetPeer::viewChanged(View&, ViewChange change) {
  QWidget* widget = widget_.data();
  if (widget == nullptr) {
    return;
  }
  switch (change) {
    case ViewChange::Frame:
      updateFrame();
      break;
    case ViewChange::Alpha:
      updateAlpha();
      break;
    case ViewChange::Hidden:
      widget->setVisible(!view_.isHidden());
      break;
    case ViewChange::Subviews:
      updateSubviews();
      break;
    case ViewChange::Content:
      updateAccessibleName();
      updateContent();
      break;
    case ViewChange::Layer:
      widget->update();
      break;
  }
}

void WidgetPeer::updateFrame() {
  const auto frame = view_.frame();
  widget_->setGeometry(qRound(frame.minX()), qRound(frame.minY()), qRound(frame.size.width),
                       qRound(frame.size.height));
}

void WidgetPeer::updateAlpha() {
  const double alpha = view_.alphaValue();
  if (alpha >= 1.0) {
    widget_->setGraphicsEffect(nullptr);
    return;
  }
  // Transparent, not hidden: the widget keeps its place and its pointer events.
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(widget_);
    widget_->setGraphicsEffect(effect);
  }
  effect->setOpacity(alpha < 0.0 ? 0.0 : alpha);
  // A control with the keyboard shows itself, or its focus ring would be invisible.
  effect->setEnabled(!widget_->hasFocus());
}

void WidgetPeer::updateAccessibleName() {
  const std::string& label = view_.accessibilityLabel();
  if (label.empty()) {
    return;  // the widget's own reading (a label's text)
  }
  const QString name = QString::fromStdString(label);
  if (name != widget_->accessibleName()) {
    widget_->setAccessibleName(name);
  }
}

void WidgetPeer::updateSubviews() {
  for (const auto& subview : view_.subviews()) {
    QWidget* child = attachSubview_(*subview, widget_);
    // Later subviews are drawn above earlier ones, as in the model.
    child->raise();
  }
}

}  // namespace platform::qt
