#pragma once

#include <vector>

#include "platform/ui/StatusBar.h"
#include "status/DBusMenu.h"
#include "status/StatusItemActions.h"

namespace platform::qt {

// The status item's menu, wherever it is shown: "Now Playing", the program's own entries (each
// sends its action along the responder chain), then "Quit". `fromTray`: as for showPanel.
std::vector<DBusMenu::Entry> statusMenu(const platform::ui::StatusItem& item,
                                        const StatusItemActions& actions, bool fromTray);

}  // namespace platform::qt
