#pragma once

#include <QWidget>

namespace platform::qt {

// Keeps a top-level window out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and
// _SKIP_PAGER). Window managers read the state when the window is mapped, so this goes right
// before each show; other states already set are kept. Does nothing off X11.
void keepOutOfTaskbars(QWidget& window);

}  // namespace platform::qt
