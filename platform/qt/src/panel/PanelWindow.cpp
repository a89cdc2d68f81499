#include "panel/PanelWindow.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>

#include "panel/WidgetPeers.h"
#include "shared/X11WindowHints.h"

namespace platform::qt {

using platform::ui::Rect;

namespace {

Qt::WindowFlags panelWindowFlags() {
  const Qt::WindowFlags common = Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  // Around the window manager, a plain window rather than a tool (utility) window: wlroots'
  // X window manager gives an override-redirect window the keyboard only when it is no
  // utility, menu or tooltip, and takes back a focus the client set itself.
  if (bypassWindowManager()) {
    return common | Qt::Window | Qt::X11BypassWindowManagerHint;
  }
  return common | Qt::Tool;
}

}  // namespace

PanelWindow::PanelWindow(platform::ui::Popover& popover, std::function<void()> onDeactivated)
    : QWidget(nullptr, panelWindowFlags()),
      popover_(popover),
      onDeactivated_(std::move(onDeactivated)),
      pointer_(*this, popover.window()) {
  setWindowTitle(QString::fromLatin1(windowTitle));
  setAutoFillBackground(false);
  // The window itself holds the keyboard first, so no control shows a focus ring until Tab.
  setFocusPolicy(Qt::StrongFocus);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::present() {
  if (const auto& content = popover_.window().contentView()) {
    QWidget* root = attachWidgets(*content, this);
    // The content view fills the window whatever its own origin says.
    root->move(0, 0);
  }
  followModelFrame();
  if (!isVisible()) {
    keepOutOfTaskbars(*this);
  }
  show();
  sway_.place(pos());
  raise();
  if (!westonWindowManager()) {
    activateWindow();
    setFocus(Qt::ActiveWindowFocusReason);
  }
}

void PanelWindow::followModelFrame() {
  const Rect frame = popover_.window().frame();
  // A fixed size: tiling compositors float such a window rather than tile it.
  setFixedSize(qMax(1, qRound(frame.size.width)), qMax(1, qRound(frame.size.height)));
  move(qRound(frame.minX()), qRound(frame.minY()));
  if (isVisible()) {
    sway_.place(pos());
  }
}

bool PanelWindow::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && onDeactivated_) {
    // After Qt has finished the activation change, not in the middle of it.
    QTimer::singleShot(0, this, [this] { onDeactivated_(); });
  }
  return QWidget::event(event);
}

platform::ui::Size PanelWindow::fitContent(double room) {
  const auto& content = popover_.window().contentView();
  if (!content) {
    return popover_.window().frame().size;
  }
  return fit_.fit(*content, room);
}

void PanelWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    popover_.performClose(nullptr);
    return;
  }
  QWidget::keyPressEvent(event);
}

void PanelWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colors = palette();
  painter.fillRect(rect(), colors.color(QPalette::Window));
  painter.setPen(colors.color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace platform::qt
