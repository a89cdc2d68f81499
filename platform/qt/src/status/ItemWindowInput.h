#pragma once

#include <QPoint>
#include <functional>

#include "status/StatusItemActions.h"
#include "status/WheelNotches.h"

class QMouseEvent;
class QWheelEvent;

namespace platform::qt {

// What a window of the item's own (the window of our own, the XEmbed tray icon) does as every
// host's item does: the middle button plays or pauses, the right one opens the item's menu at
// the press. The left button is each window's own (where the panel opens differs): false.
bool answerOtherPress(const QMouseEvent& event, const StatusItemActions& actions,
                      const std::function<void(QPoint)>& showMenu);

// The wheel: the player's volume a notch at a time, up louder; sideways does nothing.
void answerWheel(QWheelEvent& event, WheelNotches& wheel, const StatusItemActions& actions);

}  // namespace platform::qt
