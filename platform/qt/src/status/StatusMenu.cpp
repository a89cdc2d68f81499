/*
 * Builds the status item's menu as a list of labelled callbacks, and can pour that same list into
 * a Qt menu, so both forms offer the same entries in the same order.
 */
#include "status/StatusMenu.h"

#include <QAction>
#include <QMenu>

#include "platform/ui/Application.h"

namespace platform::qt {

std::vector<DBusMenu::Entry> statusMenu(const platform::ui::StatusItem& item,
                                        const StatusItemActions& actions, bool fromTray) {
  std::vector<DBusMenu::Entry> entries;
  // The callback is captured by copy, so the entry stays usable after `actions` is gone.
  entries.push_back({"Now Playing", [showPanel = actions.showPanel, fromTray] {
                       if (showPanel) {
                         showPanel(fromTray);
                       }
                     }});
  for (const auto& entry : item.menuEntries()) {
    entries.push_back({entry.title,
                       [action = entry.action, argument = entry.argument] {
                         // The choice lives on the stack, so it is valid only while sendAction
                         // runs.
                         platform::ui::StatusMenuChoice choice(argument);
                         platform::ui::Application::shared().sendAction(action, nullptr, &choice);
                       },
                       entry.checked});
  }
  entries.push_back({"Quit", [quit = actions.quit] {
                       if (quit) {
                         quit();
                       }
                     }});
  return entries;
}

void fillStatusMenu(QMenu& menu, const platform::ui::StatusItem& item,
                    const StatusItemActions& actions, bool fromTray) {
  // Also deletes the actions the menu owns from the previous filling, along with their callbacks.
  menu.clear();
  for (auto& entry : statusMenu(item, actions, fromTray)) {
    QString label = QString::fromStdString(entry.label);
    // Qt reads a single ampersand as a mnemonic marker; doubled, "R&B" shows as written.
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* action = menu.addAction(label, &menu, [run = std::move(entry.onClicked)] {
      if (run) {
        run();
      }
    });
    // An unset value leaves a plain entry, while false still makes a checkable, unticked one.
    if (entry.checked) {
      action->setCheckable(true);
      action->setChecked(*entry.checked);
    }
  }
}

}  // namespace platform::qt
