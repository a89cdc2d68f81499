#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "platform/ui/Event.h"

namespace platform::qt {

// Observes mouse-button presses anywhere on an X11 display through XInput2 raw events on the
// root window: nothing is grabbed, so every press still reaches the window it was meant for.
// Presses over the program's own windows (as `isOwnWindow` tells) are left out, as are the
// wheel's button numbers. The handler runs on the main thread, from Qt's event loop.
class X11PressMonitor {
 public:
  using IsOwnWindow = std::function<bool(unsigned long window)>;
  using Handler = std::function<void(const platform::ui::Event&)>;

  // None when the display can't be opened or has no XInput 2.
  static std::unique_ptr<X11PressMonitor> open(const char* displayName, IsOwnWindow isOwnWindow,
                                               Handler handler);
  ~X11PressMonitor();

  // Drops the presses already made: a press read late (the loop busy with the release that
  // followed it) is asked where the pointer is only then, when the window it was on (a menu
  // that closed with the press) may be gone. One round trip to the server.
  void forgetEarlierPresses();

 private:
  X11PressMonitor(void* display, int opcode, IsOwnWindow isOwnWindow, Handler handler);
  // Reads what the server has sent; the presses among it go to the handler when `deliver`.
  void readEvents(bool deliver = true);
  void pressed(int button);

  void* display_;  // Display*, kept opaque so Xlib's macros stay out of the other sources.
  int opcode_;
  IsOwnWindow isOwnWindow_;
  Handler handler_;
  std::unique_ptr<QSocketNotifier> notifier_;
  bool lost_ = false;  // the connection broke: Xlib may no longer be called on it
};

}  // namespace platform::qt
