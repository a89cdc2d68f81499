#include "session/DesktopPressCatcher.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "shared/X11WindowHints.h"

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::qt {

DesktopPressCatcher::DesktopPressCatcher(std::function<void()> pressed)
    : QWidget(nullptr, Qt::FramelessWindowHint), pressed_(std::move(pressed)) {
  setWindowTitle(QStringLiteral("Melobar desktop"));
  // Clear: the wallpaper shows through (the compositor blends the alpha).
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
}

void DesktopPressCatcher::cover() {
  QRect all;
  for (const QScreen* screen : QGuiApplication::screens()) {
    all |= screen->geometry();
  }
  setGeometry(all);
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr) {
    return;
  }
  // The type is read when the window is mapped: set before each show.
  const auto id = static_cast<::Window>(winId());
  const Atom desktop = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  XChangeProperty(display, id, XInternAtom(display, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&desktop), 1);
  keepOutOfTaskbars(*this);
  show();
}

void DesktopPressCatcher::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (pressed_) {
    pressed_();
  }
}

void DesktopPressCatcher::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
}

}  // namespace platform::qt
