#pragma once

#include <QWidget>

#include "PointerForwarder.h"
#include "StatusItemPresenter.h"

namespace platform::qt {

// Where the desktop has no StatusNotifierWatcher: a small frameless window that stays on top
// at the item's place (the top right of the screen) and draws the item's button as a
// menu-bar item would, its text or its icon, as wide as the button. A left press is a press
// on the model window, which clicks the button.
class FallbackStatusWindow final : public QWidget, public StatusItemPresenter {
 public:
  static constexpr const char* windowTitle = "Melobar status item";

  explicit FallbackStatusWindow(platform::ui::StatusItem& item);
  ~FallbackStatusWindow() override;

  void contentChanged() override;
  void frameChanged() override;
  void setHighlighted(bool highlighted) override;
  unsigned long nativeWindow() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void applyFrame();

  platform::ui::StatusItem& item_;
  PointerForwarder pointer_;
  bool highlighted_ = false;
  bool framePending_ = false;
};

}  // namespace platform::qt
