#include "shared/X11WindowHints.h"

#include <QGuiApplication>
#include <algorithm>
#include <vector>

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::qt {

void keepOutOfTaskbars(QWidget& window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr || !window.isWindow()) {
    return;
  }
  const auto id = static_cast<::Window>(window.winId());
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      const auto* existing = reinterpret_cast<const Atom*>(data);
      atoms.assign(existing, existing + count);
    }
    XFree(data);
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom atom = XInternAtom(display, name, False);
    if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
      atoms.push_back(atom);
    }
  }
  XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
  XFlush(display);
}

namespace {

bool rootHas(Display* display, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const bool found =
      XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0,
                         4, False, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      type != None && count > 0;
  if (data != nullptr) {
    XFree(data);
  }
  return found;
}

}  // namespace

bool bypassWindowManager() {
  static const bool bypass = [] {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display != nullptr && rootHas(display, "_NET_SUPPORTING_WM_CHECK") &&
           !rootHas(display, "_NET_WORKAREA");
  }();
  return bypass;
}

}  // namespace platform::qt
