#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/View.h"
#include "platform/ui/ViewPeer.h"

namespace platform::qt {

// The widget counterpart of one view of the model: it mirrors the view's frame, alpha,
// visibility and content into the widget and feeds the user's input back into the view. The
// view owns the peer; the peer owns its widget (deleted with it, unless Qt is already gone).
class WidgetPeer : public platform::ui::ViewPeer {
 public:
  WidgetPeer(platform::ui::View& view, QWidget* widget);
  ~WidgetPeer() override;

  void viewChanged(platform::ui::View& view, platform::ui::ViewChange change) override;
  QWidget* widget() const { return widget_; }
  // Brings every property over, after the widget has been made or moved.
  void syncAll();

 protected:
  platform::ui::View& view() const { return view_; }
  virtual void updateContent() {}

 private:
  void updateFrame();
  void updateAlpha();
  void updateSubviews();
  void updateAccessibleName();

  platform::ui::View& view_;
  QPointer<QWidget> widget_;
};

// Gives the view and all its subviews widget peers (those that have none yet), the view's
// widget a child of `parent`. Returns the view's widget.
QWidget* attachWidgets(platform::ui::View& view, QWidget* parent);

// The widget of a view that has a widget peer; none otherwise.
QWidget* widgetOf(const platform::ui::View& view);

}  // namespace platform::qt
