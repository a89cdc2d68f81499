#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

class QWidget;

namespace platform::qt {

// On sway with Qt on Wayland (no XWayland), where no client places its own windows and sway
// centres a floating one (as it floats our fixed-size windows), sway is asked over its IPC
// socket to move a window of ours, found by our process id and the window's title, to where the
// backend placed it. Elsewhere it does nothing: X11 and XWayland windows land where they are
// moved, and other compositors offer no such way.
class SwayWindowPlacement : public QObject {
 public:
  // `commands`: what sway is told about the window besides the move ("sticky enable").
  SwayWindowPlacement(QWidget& window, QString commands = {});

  // Qt runs on Wayland and sway's socket is known (SWAYSOCK).
  static bool applies();

  // The window's top left, in sway's layout coordinates. Asked again until sway has the window
  // (it maps once its first frame is drawn), for at most two seconds.
  void place(QPoint topLeft);

 private:
  void attempt();

  QWidget& window_;
  QString commands_;
  QPoint target_;
  int attemptsLeft_ = 0;
  QTimer retry_;
};

}  // namespace platform::qt
