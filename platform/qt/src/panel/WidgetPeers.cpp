/*
 * Builds a widget tree that mirrors a view tree, parents before children. attachWidgets keeps a
 * widget the view already has or lets makeWidget choose one by the view's dynamic type, then
 * recurses with it as the parent. A repeated call therefore refreshes existing widgets.
 */
#include "panel/WidgetPeers.h"

#include "panel/ButtonWidget.h"
#include "panel/ImageWidget.h"
#include "panel/LabelWidget.h"
#include "panel/SliderWidget.h"
#include "panel/WidgetPeer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"

namespace platform::qt {

using platform::ui::View;

namespace {

template <class Widget, class Peer, class Kind>
QWidget* make(Kind& view, QWidget* parent) {
  auto* widget = new Widget(view, parent);
  view.setPeer(std::make_unique<Peer>(view, widget, &attachWidgets));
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
  // Other views get a plain widget; the base peer's updateContent does nothing.
  auto* widget = new QWidget(parent);
  view.setPeer(std::make_unique<WidgetPeer>(view, widget, &attachWidgets));
  return widget;
}

}  // namespace

QWidget* widgetOf(const View& view) {
  auto* peer = dynamic_cast<WidgetPeer*>(view.peer());
  return peer ? peer->widget() : nullptr;
}

QWidget* attachWidgets(View& view, QWidget* parent) {
  QWidget* widget = widgetOf(view);
  // Also null when the peer outlived its widget, since the peer holds a QPointer.
  if (!widget) {
    widget = makeWidget(view, parent);
  } else if (widget->parentWidget() != parent) {
    // setParent hides the widget; syncAll below restores its visibility from the view.
    widget->setParent(parent);
  }
  for (const auto& subview : view.subviews()) {
    attachWidgets(*subview, widget)->raise();
  }
  // The cast holds because widgetOf found a WidgetPeer or makeWidget has just set one.
  static_cast<WidgetPeer*>(view.peer())->syncAll();
  return widget;
}

}  // namespace platform::qt
