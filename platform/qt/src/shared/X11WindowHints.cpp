/*
 * Marks windows with X11 state properties and finds out which kind of window manager runs. The
 * public functions take the Display from Qt's native interface; it is null off X11, and they then
 * do nothing or return false. The two queries read properties of the root window and keep their
 * first answer in a static, so a call made before the application object exists would fix it at
 * false for the whole run.
 */
#include "shared/X11WindowHints.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <string>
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
  // winId() creates the native window if there is none yet, so the property can be set before the
  // first show.
  const auto id = static_cast<::Window>(window.winId());
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  std::vector<Atom> atoms;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length is counted in 32-bit units, so this asks for up to 64 atoms.
  if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success &&
      data != nullptr) {
    if (type == XA_ATOM && format == 32) {
      // Xlib hands out format 32 items as longs, 8 bytes each on 64-bit Linux, which is also the
      // size of an Atom.
      const auto* existing = reinterpret_cast<const Atom*>(data);
      atoms.assign(existing, existing + count);
    }
    XFree(data);
  }
  for (const char* name : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    const Atom atom = XInternAtom(display, name, False);
    // Called again before a later show, the atoms may already be there; they are not added twice.
    if (std::find(atoms.begin(), atoms.end(), atom) == atoms.end()) {
      atoms.push_back(atom);
    }
  }
  // Replacing writes the whole list, which is why the states read above are part of it.
  XChangeProperty(display, id, state, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
  // Xlib buffers requests; this one is sent now rather than with some later call.
  XFlush(display);
}

namespace {

bool rootHas(Display* display, const char* name) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // A missing property is a Success too, with type None, so the return code alone does not tell.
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

// The name the window manager gives itself (_NET_WM_NAME of the _NET_SUPPORTING_WM_CHECK
// window), or "".
std::string windowManagerName(Display* display) {
  // Returns the raw bytes of a property, or "" where it is missing or has another type or format
  // than asked for.
  const auto property = [display](::Window window, const char* name, Atom kind, int wantedFormat) {
    std::string value;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, kind,
                           &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == kind && format == wantedFormat) {
        // One window id in format 32 is 1 * sizeof(long) = 8 bytes on 64-bit Linux, not 4; in
        // format 8 the count is already in bytes.
        value.assign(reinterpret_cast<const char*>(data),
                     wantedFormat == 32 ? count * sizeof(long) : count);
      }
      XFree(data);
    }
    return value;
  };
  const std::string check =
      property(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 32);
  // No usable check window, so there is no window to ask for a name.
  if (check.size() < sizeof(long)) {
    return {};
  }
  long window = 0;
  std::memcpy(&window, check.data(), sizeof window);
  return property(static_cast<::Window>(window), "_NET_WM_NAME",
                  XInternAtom(display, "UTF8_STRING", False), 8);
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

bool westonWindowManager() {
  static const bool weston = [] {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    return display != nullptr && windowManagerName(display) == "Weston WM";
  }();
  return weston;
}

}  // namespace platform::qt
