#pragma once

#include <QWidget>

namespace platform::qt {

// Keeps a top-level window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and
// _SKIP_PAGER). Window managers read the state when the window is mapped, so this goes right
// before each show; other states already set are kept. Does nothing off X11.
void keepOutOfTaskbars(QWidget& window);

// Whether our windows go around the window manager (override-redirect): on X11 where a window
// manager runs but publishes no work area, as i3 and the X window managers of Wayland
// compositors (sway's XWayland) do. Those tile, decorate or centre a window where it asked to
// be; around them it lands where it is placed and takes no focus the user did not give.
// Asked once, before the first window: a window's flags are set before it is made.
bool bypassWindowManager();

// Whether the X window manager is weston's (for XWayland, `_NET_WM_NAME` "Weston WM"). It
// takes the focus back from an X window that sets it itself, override-redirect ones too, so
// there our panel asks for no focus and does not take losing it for a press elsewhere; and
// weston's own panel is none of the X windows. Asked once.
bool westonWindowManager();

}  // namespace platform::qt
