#include "panel/WidgetPeers.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>

#include "panel/ButtonWidget.h"
#include "panel/ImageWidget.h"
#include "panel/LabelWidget.h"
#include "panel/SliderWidget.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"

namespace platform::qt {

using platform::ui::View;
using platform::ui::ViewChange;

WidgetPeer::WidgetPeer(View& view, QWidget* widget) : view_(view), widget_(widget) {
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
    QWidget* child = attachWidgets(*subview, widget_);
    // Later subviews are drawn above earlier ones, as in the model.
    child->raise();
  }
}

namespace {

template <class Widget, class Peer, class Kind>
QWidget* make(Kind& view, QWidget* parent) {
  auto* widget = new Widget(view, parent);
  view.setPeer(std::make_unique<Peer>(view, widget));
  return widget;
}

QWidget* makeWidget(View& view, QWidget* parent) {
  if (auto* button = dynamic_cast<platform::ui::Button*>(&view)) {
    return make<ButtonWidget, ButtonPeer>(*button, parent);
  }
  if (auto* slider = dynamic_cast<platform::ui::Slider*>(&view)) {
    return make<SliderWidget, SliderPeer>(*slider, parent);
  }
  if (auto* field = dynamic_cast<platform::ui::TextField*>(&view)) {
    return make<LabelWidget, LabelPeer>(*field, parent);
  }
  if (auto* imageView = dynamic_cast<platform::ui::ImageView*>(&view)) {
    return make<ImageWidget, ImageViewPeer>(*imageView, parent);
  }
  auto* widget = new QWidget(parent);
  view.setPeer(std::make_unique<WidgetPeer>(view, widget));
  return widget;
}

}  // namespace

QWidget* widgetOf(const View& view) {
  auto* peer = dynamic_cast<WidgetPeer*>(view.peer());
  return peer ? peer->widget() : nullptr;
}

QWidget* attachWidgets(View& view, QWidget* parent) {
  QWidget* widget = widgetOf(view);
  if (!widget) {
    widget = makeWidget(view, parent);
  } else if (widget->parentWidget() != parent) {
    widget->setParent(parent);
  }
  for (const auto& subview : view.subviews()) {
    attachWidgets(*subview, widget)->raise();
  }
  static_cast<WidgetPeer*>(view.peer())->syncAll();
  return widget;
}

}  // namespace platform::qt
