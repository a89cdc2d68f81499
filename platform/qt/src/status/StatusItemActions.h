#pragma once

#include <functional>

namespace platform::qt {

// What the user can do with the status item, wherever it is shown (the desktop's panel or
// the window of our own): the same click, middle click, wheel and menu everywhere.
struct StatusItemActions {
  // A click on the item, at a point of the screen (0, 0 when the host didn't say).
  std::function<void(int x, int y)> activate;
  // Middle click: play or pause.
  std::function<void()> togglePlay;
  // The wheel on the item, in whole notches (positive: up, louder).
  std::function<void(int notches)> turnVolume;
  // The menu's "Now Playing": opens the panel, leaves an open one open. `fromTray`: the item
  // is on the desktop's panel, not our own window.
  std::function<void(bool fromTray)> showPanel;
  // A host opened the item's menu on a single click (GNOME Shell's): that click opens the
  // panel, as Activate would, unless the same press has just closed it.
  std::function<void()> menuOpenedByClick;
  // The menu's "Quit".
  std::function<void()> quit;
};

}  // namespace platform::qt
