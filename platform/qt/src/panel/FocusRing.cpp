/*
 * Decides which keys press a focused control and draws the ring that marks it.
 */
#include "panel/FocusRing.h"

#include <QPainter>

namespace platform::qt {

bool isPressKey(const QKeyEvent& event) {
  // Keypad Enter carries KeypadModifier and still counts; Ctrl+Space or Shift+Return doesn't.
  if (event.modifiers() & ~Qt::KeypadModifier) {
    return false;
  }
  const int key = event.key();
  return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void paintFocusRing(QWidget& widget) {
  QPainter painter(&widget);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(widget.palette().color(QPalette::Highlight), 2.0);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // The pen straddles the path, so 1 px inward keeps the whole stroke visible.
  painter.drawRoundedRect(QRectF(widget.rect()).adjusted(1.0, 1.0, -1.0, -1.0), 6.0, 6.0);
}

}  // namespace platform::qt
