#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

namespace platform::qt {

// The areas of the visible workspaces, as sway tells them over its IPC socket (SWAYSOCK): each
// output less the bars' exclusive zones, which no X11 property tells an XWayland client.
// Empty where SWAYSOCK is not set or sway does not answer within a short bound.
std::vector<platform::ui::Rect> swayVisibleWorkspaceAreas();

}  // namespace platform::qt
