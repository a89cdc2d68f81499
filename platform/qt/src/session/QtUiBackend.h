#pragma once

#include <QApplication>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "panel/PanelPlacement.h"
#include "panel/PanelWindow.h"
#include "platform/bus/BusCommands.h"
#include "platform/ui/Backend.h"
#include "session/ColorSchemeFollower.h"
#include "session/DesktopPressCatcher.h"
#include "session/X11PressMonitor.h"
#include "shared/DBusConnectionOnQt.h"
#include "shared/SessionBusOnQt.h"
#include "status/StatusItemPresenter.h"
#include "status/StatusNotifierItem.h"

namespace platform::qt {

// The desktop backend: the QApplication, the status item's presenter (a StatusNotifierItem
// while the session has a watcher, a window of our own otherwise), the popovers' panel
// windows and the observation of presses in other applications.
class QtUiBackend final : public platform::ui::UiBackend {
 public:
  // Where the status item goes: to a StatusNotifierWatcher while the session has one (and to
  // a window of our own while it has none), or always to a window of our own.
  enum class StatusHost { Automatic, OwnWindow };
  // How presses in other applications are noticed: observed with XInput2 where the display
  // allows it, or only by the popover losing activation (as on Wayland).
  enum class OutsidePresses { Automatic, ActivationOnly };
  struct Options {
    StatusHost statusHost = StatusHost::Automatic;
    OutsidePresses outsidePresses = OutsidePresses::Automatic;
  };

  QtUiBackend(int& argc, char** argv, Options options);
  QtUiBackend(int& argc, char** argv) : QtUiBackend(argc, argv, Options{}) {}
  ~QtUiBackend() override;

  std::string name() const override { return "qt"; }
  bool statusItemsHaveMenus() const override { return true; }
  platform::ui::Rect screenFrame() const override;
  double statusBarThickness() const override;
  double statusButtonWidth(const std::string& title, const platform::Image* image) const override;

  void statusItemCreated(platform::ui::StatusItem& item) override;
  void popoverWillShow(platform::ui::Popover& popover) override;
  void popoverDidClose(platform::ui::Popover& popover) override;
  platform::ui::InstanceClaim claimInstance(
      const std::string& name, std::vector<platform::ui::InstanceCommand> commands,
      std::function<void(platform::ui::InstanceClaim)> later) override;

  // For tests: the panel window of a popover (none before its first showing), whether presses
  // in other applications are observed, and whether an item is with a StatusNotifierWatcher now.
  static PanelWindow* panelOf(platform::ui::Popover& popover);
  bool observesOtherApplications() const { return pressMonitor_ != nullptr; }
  // The item is the window of our own (no panel's item, no tray's icon).
  bool showsOwnWindow() const;
  bool usesStatusNotifierItem() const;

 private:
  bool isOwnWindow(unsigned long window) const;
  void pressInOtherApplication(const platform::ui::Event& event);
  void panelDeactivated();
  bool justClosedByOutsidePress() const;
  bool anyPanelVisible() const;
  StatusItemActions statusItemActions(platform::ui::StatusItem& item);
  std::vector<ScreenArea> screens() const;
  std::optional<platform::ui::Point> pointer() const;
  void moveItemTo(platform::ui::StatusItem& item, platform::ui::Point point) const;
  // Clicks the item's button with the item moved to `point`, or, with none, opening at the
  // status corner where the session is Wayland's.
  void clickItemAt(platform::ui::StatusItem& item, std::optional<platform::ui::Point> point);
  void placeUnderAnchor(platform::ui::Popover& popover) const;
  void placeAtPointer(platform::ui::Popover& popover) const;
  void placeAtStatusCorner(platform::ui::Popover& popover) const;
  void placeShownPanels();
  void setHighlighted(bool highlighted);
  void serveCommands(DBusConnectionOnQt& connection);
  void claimDecided(platform::ui::InstanceClaim outcome);

  std::unique_ptr<QApplication> application_;
  Options options_;
  // The status item's and the commands' bus, opened (and opened again) without waiting.
  std::unique_ptr<SessionBusOnQt> bus_;
  std::string instanceName_;
  std::vector<platform::ui::InstanceCommand> instanceCommands_;
  // Light or dark, as the desktop prefers (the portal on bus_ whenever it is connected).
  std::unique_ptr<ColorSchemeFollower> colorScheme_;
  std::unique_ptr<platform::bus::CommandService> commands_;
  // Until the first claim is decided: who to tell when claimInstance has returned already.
  std::optional<platform::ui::InstanceClaim> firstClaim_;
  std::function<void(platform::ui::InstanceClaim)> laterClaim_;
  bool runningCommand_ = false;
  std::unique_ptr<X11PressMonitor> pressMonitor_;
  // Mutter's XWayland: a click on the desktop closes the panel through this.
  std::unique_ptr<DesktopPressCatcher> desktopCatcher_;
  std::vector<PresenterHandle> presenters_;
  std::vector<QPointer<PanelWindow>> panels_;
  double lastOutsideClose_ = -1.0e9;
  std::optional<platform::ui::Point> lastActivation_;
  bool deactivationCloses_ = false;
  // WAYLAND_DISPLAY is set: XWayland's pointer is stale over Wayland surfaces.
  bool waylandSession_ = false;
  // No point stands for the item: the next panel opens at the bar's end.
  bool openAtStatusCorner_ = false;
};

}  // namespace platform::qt
