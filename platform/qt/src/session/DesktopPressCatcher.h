#pragma once

#include <QWidget>
#include <functional>

namespace platform::qt {

// A clear window in the desktop's place (_NET_WM_WINDOW_TYPE_DESKTOP: under every other
// window, over the wallpaper) while the panel is open, for X window managers of Wayland
// compositors that don't move the focus on a click on the desktop (mutter's): there nothing
// else tells an XWayland client of that click. A press on it runs `pressed`; presses on other
// windows still reach them.
class DesktopPressCatcher final : public QWidget {
 public:
  explicit DesktopPressCatcher(std::function<void()> pressed);

  // Covers the screens' desktop, without taking the focus (hide() leaves it again).
  void cover();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void()> pressed_;
};

}  // namespace platform::qt
