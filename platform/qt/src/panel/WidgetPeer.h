#pragma once

#include <QPointer>
#include <QWidget>

#include "platform/ui/View.h"
#include "platform/ui/ViewPeer.h"

namespace platform::qt {

// Gives a view and its subviews widget peers, the view's widget a child of `parent`; returns
// the view's widget. The peer table (WidgetPeers.h) is the one that knows every kind of widget:
// a peer is handed it, so no widget depends on the table that makes it.
using AttachWidgets = QWidget* (*)(platform::ui::View& view, QWidget* parent);

// The widget counterpart of one view of the model: it mirrors the view's frame, alpha,
// visibility and content into the widget and feeds the user's input back into the view. The
// view owns the peer; the peer owns its widget (deleted with it, unless Qt is already gone).
class WidgetPeer : public platform::ui::ViewPeer {
 public:
  // `attachSubview` gives subviews added later their widgets.
  WidgetPeer(platform::ui::View& view, QWidget* widget, AttachWidgets attachSubview);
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
  AttachWidgets attachSubview_;
};

}  // namespace platform::qt
