#pragma once

#include <vector>

class QMenu;

#include "platform/ui/StatusBar.h"
#include "status/DBusMenu.h"
#include "status/StatusItemActions.h"

namespace platform::qt {

// The status item's menu, wherever it is shown: "Now Playing", the program's own entries (each
// sends its action along the responder chain), then "Quit". `fromTray`: as for showPanel.
std::vector<DBusMenu::Entry> statusMenu(const platform::ui::StatusItem& item,
                                        const StatusItemActions& actions, bool fromTray);

// `menu` emptied and filled with statusMenu's entries as plain texts (no mnemonics), the
// checkable ones checked as they are: made again at each showing, since the program's entries
// come and go with the players.
void fillStatusMenu(QMenu& menu, const platform::ui::StatusItem& item,
                    const StatusItemActions& actions, bool fromTray);

}  // namespace platform::qt
