#pragma once

#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QStaticText>
#include <QWidget>

#include "shared/PointerForwarder.h"
#include "shared/SwayWindowPlacement.h"
#include "status/StatusItemActions.h"
#include "status/StatusItemPresenter.h"
#include "status/WheelNotches.h"

namespace platform::qt {

// Where the desktop has no StatusNotifierWatcher: a small frameless window that stays on top
// at the item's place (the top right of the screen) and draws the item's button as a
// menu-bar item would, its text or its icon, as wide as the button. A left press is a press
// on the model window, which clicks the button; a middle press plays or pauses, a right press
// opens the menu the desktop's panel would show ("Now Playing", "Quit").
class FallbackStatusWindow final : public QWidget, public StatusItemPresenter {
 public:
  static constexpr const char* windowTitle = "Melobar status item";

  FallbackStatusWindow(platform::ui::StatusItem& item, StatusItemActions actions);
  ~FallbackStatusWindow() override;

  void contentChanged() override;
  void frameChanged() override;
  void setHighlighted(bool highlighted) override;
  unsigned long nativeWindow() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void applyFrame();
  void showMenu(QPoint at);

  platform::ui::StatusItem& item_;
  StatusItemActions actions_;
  PointerForwarder pointer_;
  // On every workspace, as a bar's item is.
  SwayWindowPlacement sway_{*this, QStringLiteral("sticky enable")};
  QPointer<QMenu> menu_;
  WheelNotches wheel_;
  bool highlighted_ = false;
  bool framePending_ = false;
  // The title as last drawn, elided to the room it had and laid out: made again only when the
  // title, the room or the font changes, so a repaint (the popover opening under the item, an
  // expose) shapes nothing.
  QStaticText shownTitle_;
  double shownRoom_ = -1.0;
  QFont shownFont_;
  bool titleChanged_ = true;
};

}  // namespace platform::qt
