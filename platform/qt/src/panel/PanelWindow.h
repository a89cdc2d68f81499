#pragma once

#include <QWidget>
#include <functional>

#include "panel/PanelFit.h"
#include "platform/ui/Popover.h"
#include "shared/PointerForwarder.h"
#include "shared/SwayWindowPlacement.h"

namespace platform::qt {

// The popover on the desktop: a frameless panel window that holds the widgets of the
// popover's content view, placed under its anchor by the backend. It does not grab the
// pointer: presses elsewhere go where they were meant, and the global monitor sees them. It
// takes the keyboard when it opens: Tab and Shift+Tab move between its controls, Escape
// closes it.
class PanelWindow final : public QWidget {
 public:
  static constexpr const char* windowTitle = "Melobar now playing";

  PanelWindow(platform::ui::Popover& popover, std::function<void()> onDeactivated);
  ~PanelWindow() override;

  // Builds or refreshes the widgets of the content view and places the window where the
  // popover's model window is.
  void present();
  void followModelFrame();
  // Lays the content out for `room` points of height (the artwork shrinks first); its size.
  platform::ui::Size fitContent(double room);
  platform::ui::Popover& popover() const { return popover_; }

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  platform::ui::Popover& popover_;
  std::function<void()> onDeactivated_;
  PointerForwarder pointer_;
  PanelFit fit_;
  SwayWindowPlacement sway_{*this};
};

}  // namespace platform::qt
