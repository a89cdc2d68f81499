#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/DBusConnectionOnQt.h"
#include "status/DBusMenu.h"
#include "status/StatusItemActions.h"
#include "status/StatusItemPresenter.h"
#include "status/StatusToolTip.h"
#include "status/WheelNotches.h"

namespace platform::qt {

// The status item on the desktop's panel, as a StatusNotifierItem (org.kde.StatusNotifierItem)
// registered with the session's StatusNotifierWatcher: the icon, the button's text as the
// Ayatana label (which Ubuntu's top bar shows) and as the tool tip (for panels that show only
// icons), Activate as the button's click, SecondaryActivate (middle click) as play/pause, and
// a small menu for hosts that open the menu on a click. It registers once when made (after
// the bus has answered for its name; nothing is awaited); whoever watches the watcher's name
// (StatusHostSwitch) registers it again with a new watcher. `refused` runs when the watcher
// answers the registration with an error.
class StatusNotifierItem final : public QObject, public StatusItemPresenter {
 public:
  static constexpr const char* watcherName = "org.kde.StatusNotifierWatcher";
  static constexpr const char* itemPath = "/StatusNotifierItem";
  static constexpr const char* itemInterface = "org.kde.StatusNotifierItem";

  StatusNotifierItem(platform::ui::StatusItem& item, DBusConnectionOnQt& bus,
                     StatusItemActions actions, std::function<void()> refused = {});
  ~StatusNotifierItem() override;

  void contentChanged() override;
  void frameChanged() override {}
  void setHighlighted(bool) override {}
  unsigned long nativeWindow() const override { return 0; }

  const std::string& label() const { return label_; }
  bool menuOpeningIsAClick() const { return watcherIsGnomeShell_; }
  const std::string& status() const { return status_; }
  const std::string& iconName() const { return iconName_; }
  // Offers the item to the watcher on the bus now (again after a watcher restarted: a new
  // one knows no items).
  void registerWithWatcher();

 private:
  using Pixmap = sdbus::Struct<int32_t, int32_t, std::vector<uint8_t>>;
  using ToolTip = sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>;

  std::vector<Pixmap> iconPixmaps() const;
  ToolTip toolTip() const;
  void emitSignal(const char* name);
  void learnWhetherTheWatcherIsGnomeShell();
  // Closes the menu GNOME Shell has just opened over the panel.
  void closeShellMenu();
  void setStatus(const std::string& status);

  platform::ui::StatusItem& item_;
  DBusConnectionOnQt& bus_;
  StatusItemActions actions_;
  std::function<void()> refused_;
  std::string serviceName_;
  std::string iconThemePath_;
  std::string iconName_;
  bool ownsServiceName_ = false;
  bool nameSettled_ = false;
  std::string label_;
  StatusToolTip toolTip_;
  // The watcher is GNOME Shell's: a single click there opens the menu, never Activate.
  bool watcherIsGnomeShell_ = false;
  // The watcher's owner on the bus, as last asked, and which asking that was.
  std::string watcherOwner_;
  unsigned ownerQuestion_ = 0;
  std::string status_ = "Active";
  unsigned statusBlinks_ = 0;
  std::vector<Pixmap> icon_;
  WheelNotches wheel_;
  std::unique_ptr<sdbus::IObject> object_;
  std::unique_ptr<DBusMenu> menu_;
  std::unique_ptr<sdbus::IProxy> watcherProxy_;
  std::unique_ptr<sdbus::IProxy> busProxy_;
};

}  // namespace platform::qt
