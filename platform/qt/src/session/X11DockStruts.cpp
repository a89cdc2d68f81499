/*
 * Collects the screen edges that docks reserve, by asking the X server directly through Qt's own
 * connection. Candidate windows come from the client list and from two levels of the window tree;
 * each one's strut property is brought to a common twelve-value form before it becomes a
 * DockStrut. A published work area ends the search before any window is looked at.
 */
#include "session/X11DockStruts.h"

#include <QGuiApplication>
#include <algorithm>
#include <set>
#include <string>

#include "session/WestonPanel.h"
#include "shared/X11WindowHints.h"

// Xlib after Qt: its macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::qt {

namespace {

// A CARDINAL or WINDOW list property of `window`, empty when it is not there.
std::vector<unsigned long> longsOf(Display* display, ::Window window, Atom property, Atom kind,
                                   long most) {
  std::vector<unsigned long> values;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The limit `most` counts 32-bit items, so a longer property is cut off there.
  if (XGetWindowProperty(display, window, property, 0, most, False, kind, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    // When the property has another type, Xlib reports that type and returns no items, so the
    // result stays empty.
    if (type == kind && format == 32) {
      // Xlib hands 32-bit items over as longs.
      const auto* items = reinterpret_cast<const unsigned long*>(data);
      values.assign(items, items + count);
    }
    // Xlib allocates the data even when its type did not match, so it is freed on both paths.
    XFree(data);
  }
  return values;
}

std::vector<::Window> childrenOf(Display* display, ::Window window) {
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> found;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0 && children != nullptr) {
    found.assign(children, children + count);
    XFree(children);
  }
  return found;
}

bool mapped(Display* display, ::Window window) {
  XWindowAttributes attributes{};
  // IsViewable also requires every ancestor to be mapped, so a dock inside an unmapped frame does
  // not count.
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

}  // namespace

std::optional<X11Docks> dockStrutsWithoutWorkArea() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  Display* display = x11 ? x11->display() : nullptr;
  if (display == nullptr) {
    return std::nullopt;
  }
  const ::Window root = DefaultRootWindow(display);
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  if (!longsOf(display, root, workArea, XA_CARDINAL, 4).empty()) {
    return std::nullopt;
  }
  // A window can turn up both in the client list and in the tree; the set keeps its strut from
  // being added twice.
  std::set<::Window> windows;
  for (const unsigned long client :
       longsOf(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 4096)) {
    windows.insert(client);
  }
  for (const ::Window child : childrenOf(display, root)) {
    windows.insert(child);
    for (const ::Window grandchild : childrenOf(display, child)) {
      windows.insert(grandchild);
    }
  }
  const Atom partial = XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False);
  const Atom whole = XInternAtom(display, "_NET_WM_STRUT", False);
  const Screen* screen = DefaultScreenOfDisplay(display);
  X11Docks docks{
      {static_cast<double>(WidthOfScreen(screen)), static_cast<double>(HeightOfScreen(screen))},
      {}};
  for (const ::Window window : windows) {
    // The order is left, right, top, bottom, then a start and end for each edge in that same
    // order.
    auto values = longsOf(display, window, partial, XA_CARDINAL, 12);
    if (values.size() < 12) {
      values = longsOf(display, window, whole, XA_CARDINAL, 4);
      if (values.size() < 4) {
        continue;
      }
      // Without spans a strut holds its whole edge.
      const unsigned long wide = static_cast<unsigned long>(WidthOfScreen(screen)) - 1;
      const unsigned long high = static_cast<unsigned long>(HeightOfScreen(screen)) - 1;
      values.resize(4);
      // On a 1920x1080 screen, left and right get 0 to 1079 (indexes 4 to 7), top and bottom 0 to
      // 1919 (8 to 11).
      values.insert(values.end(), {0, high, 0, high, 0, wide, 0, wide});
    }
    // Asked only after a strut was found, which spares a round trip for the many windows without
    // one.
    if (!mapped(display, window)) {
      continue;
    }
    const auto at = [&values](std::size_t index) { return static_cast<double>(values[index]); };
    // The initializer is positional: DockStrut's members must keep the property's order.
    docks.struts.push_back(
        {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)});
  }
  // weston's window manager for XWayland; its panel is none of these windows.
  if (westonWindowManager()) {
    if (const auto panel = westonPanelStrut(westonConfiguration(), docks.display)) {
      docks.struts.push_back(*panel);
    }
  }
  return docks;
}

}  // namespace platform::qt
