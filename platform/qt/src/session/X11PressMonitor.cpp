#include "session/X11PressMonitor.h"

#include <unistd.h>

#include <cstdlib>

#include "session/DisplayLoss.h"

// Xlib defines macros (None, Bool, Status ...) that clash with Qt: include it after Qt.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace platform::qt {

namespace {

Display* asDisplay(void* display) {
  return static_cast<Display*>(display);
}

// X11's button numbers: 1 left, 2 middle, 3 right, 4 to 7 the wheel, 8 and up extra buttons.
bool isWheel(int button) {
  return button >= 4 && button <= 7;
}

platform::ui::EventType eventTypeFor(int button) {
  switch (button) {
    case 1:
      return platform::ui::EventType::LeftMouseDown;
    case 3:
      return platform::ui::EventType::RightMouseDown;
    default:
      return platform::ui::EventType::OtherMouseDown;
  }
}

// Xlib's default ends the process with exit() from inside the call that met the error, and the
// exit handlers would then tear Qt down inside it.
int onIoError(Display*) {
#ifndef MELOBAR_HAVE_XIO_EXIT_HANDLER
  // Without an exit handler to return through, returning here ends the process in Xlib: end
  // it now, with nothing torn down.
  constexpr char line[] = "melobar: the display went away\n";
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof line - 1);
  std::quick_exit(EXIT_FAILURE);
#endif
  return 0;
}

#ifdef MELOBAR_HAVE_XIO_EXIT_HANDLER
// Returning from it returns to the caller, with the display marked dead.
void onIoErrorExit(Display*, void* lost) {
  *static_cast<bool*>(lost) = true;
}
#endif

}  // namespace

std::unique_ptr<X11PressMonitor> X11PressMonitor::open(const char* displayName,
                                                       IsOwnWindow isOwnWindow, Handler handler) {
  Display* display = XOpenDisplay(displayName);
  if (!display) {
    return nullptr;
  }
  int opcode = 0;
  int firstEvent = 0;
  int firstError = 0;
  int major = 2;
  int minor = 1;  // raw events reach the root window whatever is grabbed from 2.1 on
  if (!XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError) ||
      XIQueryVersion(display, &major, &minor) != Success || major < 2) {
    XCloseDisplay(display);
    return nullptr;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
  XFlush(display);
  auto monitor = std::unique_ptr<X11PressMonitor>(
      new X11PressMonitor(display, opcode, std::move(isOwnWindow), std::move(handler)));
  XSetIOErrorHandler(onIoError);
#ifdef MELOBAR_HAVE_XIO_EXIT_HANDLER
  XSetIOErrorExitHandler(display, onIoErrorExit, &monitor->lost_);
#endif
  return monitor;
}

X11PressMonitor::X11PressMonitor(void* display, int opcode, IsOwnWindow isOwnWindow,
                                 Handler handler)
    : display_(display),
      opcode_(opcode),
      isOwnWindow_(std::move(isOwnWindow)),
      handler_(std::move(handler)),
      notifier_(std::make_unique<QSocketNotifier>(ConnectionNumber(asDisplay(display)),
                                                  QSocketNotifier::Read)) {
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { readEvents(); });
}

X11PressMonitor::~X11PressMonitor() {
  notifier_.reset();
  if (!lost_) {
    XCloseDisplay(asDisplay(display_));
  }
}

void X11PressMonitor::readEvents(bool deliver) {
  Display* display = asDisplay(display_);
  while (!lost_ && XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    XGenericEventCookie* cookie = &event.xcookie;
    if (cookie->type != GenericEvent || cookie->extension != opcode_ ||
        !XGetEventData(display, cookie)) {
      continue;
    }
    int button = 0;
    if (cookie->evtype == XI_RawButtonPress) {
      button = static_cast<const XIRawEvent*>(cookie->data)->detail;
    }
    XFreeEventData(display, cookie);
    if (deliver && button > 0 && !isWheel(button)) {
      pressed(button);
    }
  }
  if (lost_) {
    notifier_->setEnabled(false);
    displayWentAway();
  }
}

void X11PressMonitor::forgetEarlierPresses() {
  if (lost_) {
    return;
  }
  // Every event the server made before this reply is then in the queue.
  XSync(asDisplay(display_), False);
  readEvents(false);
}

void X11PressMonitor::pressed(int button) {
  // Nobody watching (the popover is closed): no need to ask the server anything.
  if (platform::ui::Event::globalMonitorCount() == 0) {
    return;
  }
  Display* display = asDisplay(display_);
  // Raw events carry no window: ask where the pointer is, and walk down the window tree
  // under it, so a press on the program's own window (however a window manager frames it)
  // is told apart from one on another application's.
  Window root = DefaultRootWindow(display);
  Window current = root;
  Window child = 0;
  Window rootReturn = 0;
  int rootX = 0;
  int rootY = 0;
  int winX = 0;
  int winY = 0;
  unsigned int buttons = 0;
  bool first = true;
  int screenX = 0;
  int screenY = 0;
  while (!lost_ && XQueryPointer(display, current, &rootReturn, &child, &rootX, &rootY, &winX,
                                 &winY, &buttons)) {
    if (first) {
      screenX = rootX;
      screenY = rootY;
      first = false;
    }
    if (current != root && isOwnWindow_(current)) {
      return;
    }
    if (child == 0) {
      break;
    }
    current = child;
  }
  const platform::ui::Point onScreen{static_cast<double>(screenX), static_cast<double>(screenY)};
  handler_(platform::ui::Event(eventTypeFor(button), onScreen, nullptr, onScreen));
}

}  // namespace platform::qt
