#include "shared/PointerForwarder.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>

namespace platform::qt {

PointerForwarder::PointerForwarder(QWidget& topLevel, platform::ui::Window& window)
    : topLevel_(&topLevel), window_(window) {
  topLevel.setMouseTracking(true);
  // Moves go to the child under the pointer first; the application sees them all.
  qApp->installEventFilter(this);
}

PointerForwarder::~PointerForwarder() {
  if (qApp) {
    qApp->removeEventFilter(this);
  }
}

bool PointerForwarder::eventFilter(QObject* watched, QEvent* event) {
  if (!topLevel_ || !watched->isWidgetType()) {
    return false;
  }
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != topLevel_) {
    return false;
  }
  switch (event->type()) {
    case QEvent::MouseMove: {
      const QPoint local =
          topLevel_->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
      window_.pointerMoved(platform::ui::Point{double(local.x()), double(local.y())});
      break;
    }
    case QEvent::Enter: {
      const QPoint local =
          topLevel_->mapFromGlobal(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
      window_.pointerMoved(platform::ui::Point{double(local.x()), double(local.y())});
      break;
    }
    case QEvent::Leave:
      // Leaving a child for its parent is no leaving of the window.
      if (widget == topLevel_) {
        window_.pointerLeft();
      }
      break;
    default:
      break;
  }
  return false;
}

}  // namespace platform::qt
