#pragma once

#include <optional>
#include <string>

#include "panel/PanelPlacement.h"

namespace platform::qt {

// weston's own panel (its desktop shell's, a Wayland surface) holds a band of the screen that
// nothing tells an XWayland client: 32 px along the edge that weston.ini's `panel-position`
// of [shell] names (top where it names none). The strut of that band, given the text of
// weston.ini (empty where there is none), for a display of `display` size; none where the panel
// is off (`none`) or at a side, whose width depends on its clock.
std::optional<DockStrut> westonPanelStrut(const std::string& westonIni, platform::ui::Size display);

// The text of the weston.ini weston reads: WESTON_CONFIG_FILE (weston sets it for what it
// starts), else weston.ini in $XDG_CONFIG_HOME or ~/.config; empty where there is none. At
// most 64 KiB of it.
std::string westonConfiguration();

}  // namespace platform::qt
