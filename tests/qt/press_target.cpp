// Another application for the desktop tests: a plain X11 window at a given place that reports
// every mouse-button press it receives ("press BUTTON X Y" on standard output) and, when asked,
// takes the input focus so that it is the active application.
//   press_target X Y WIDTH HEIGHT [--focus]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: press_target X Y WIDTH HEIGHT [--focus]\n");
    return 2;
  }
  const int x = std::atoi(argv[1]);
  const int y = std::atoi(argv[2]);
  const auto width = static_cast<unsigned>(std::atoi(argv[3]));
  const auto height = static_cast<unsigned>(std::atoi(argv[4]));
  const bool focus = argc > 5 && std::strcmp(argv[5], "--focus") == 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "press_target: no display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x3366aa;
  attributes.event_mask = ButtonPressMask | ExposureMask | StructureNotifyMask;
  const Window window =
      XCreateWindow(display, RootWindow(display, screen), x, y, width, height, 0, CopyFromParent,
                    InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  XStoreName(display, window, "press target");
  XSizeHints hints{};
  hints.flags = PPosition | USPosition;
  hints.x = x;
  hints.y = y;
  XSetWMNormalHints(display, window, &hints);
  XMapRaised(display, window);
  XSync(display, False);
  for (;;) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify) {
      if (focus) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
      }
      std::printf("ready %lu\n", static_cast<unsigned long>(window));
      std::fflush(stdout);
    } else if (event.type == ButtonPress) {
      std::printf("press %u %d %d\n", event.xbutton.button, event.xbutton.x_root,
                  event.xbutton.y_root);
      std::fflush(stdout);
    }
  }
}
