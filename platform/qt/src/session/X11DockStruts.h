#pragma once

#include <optional>
#include <vector>

#include "panel/PanelPlacement.h"

namespace platform::qt {

// The docks' reservations on an X11 display, in the display's pixels.
struct X11Docks {
  platform::ui::Size display;
  std::vector<DockStrut> struts;
};

// The struts of the mapped top-level windows (those in _NET_CLIENT_LIST, the root's children
// and theirs, as reparenting window managers keep docks), only where the window manager
// publishes no _NET_WORKAREA (i3): where it does, Qt's available geometry already has it.
// Under weston's window manager, weston's own panel too (WestonPanel.h).
// None off X11.
std::optional<X11Docks> dockStrutsWithoutWorkArea();

}  // namespace platform::qt
