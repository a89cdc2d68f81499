/*
 * Maps the middle and right buttons and the wheel to the item's actions, skipping those that are
 * not set.
 */
#include "status/ItemWindowInput.h"

#include <QMouseEvent>
#include <QWheelEvent>

namespace platform::qt {

bool answerOtherPress(const QMouseEvent& event, const StatusItemActions& actions,
                      const std::function<void(QPoint)>& showMenu) {
  switch (event.button()) {
    case Qt::MiddleButton:
      if (actions.togglePlay) {
        actions.togglePlay();
      }
      return true;
    case Qt::RightButton:
      showMenu(event.globalPosition().toPoint());
      return true;
    case Qt::LeftButton:
      return false;
    default:
      // Further buttons count as answered, so the caller does not take them for a left press.
      return true;
  }
}

void answerWheel(QWheelEvent& event, WheelNotches& wheel, const StatusItemActions& actions) {
  const int notches = wheel.add(event.angleDelta().y());
  if (notches != 0 && actions.turnVolume) {
    actions.turnVolume(notches);
  }
  // Accepted even without a full notch, so the event does not go on to a parent widget.
  event.accept();
}

}  // namespace platform::qt
