#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "shared/DBusConnectionOnQt.h"
#include "shared/SessionBusOnQt.h"
#include "status/FallbackStatusWindow.h"
#include "status/StatusItemPresenter.h"
#include "status/StatusNotifierItem.h"
#include "status/TrayManagerWatch.h"
#include "status/XEmbedTrayIcon.h"

namespace platform::qt {

// The status item as the desktop has it now: a StatusNotifierItem while a watcher that takes
// it owns org.kde.StatusNotifierWatcher on the session bus; else an icon in the X11 system
// tray while a tray manager owns _NET_SYSTEM_TRAY_S<n>; the window of our own while there is
// neither. It follows the watcher's name and the tray's manager for the whole run (panels
// start after us, restart, or come with an extension switched on later); a watcher or a tray
// that goes away is given a grace before the next one down takes the item, since a
// restarting panel is back within it. A watcher that refuses the
// item, or has no host to show it, counts as none until it changes (another owner, or a host
// that registers with it). Nothing here waits on the bus: until the bus has told (at most
// SessionBusOnQt::firstAnswerBound from the start) nothing shows, then the window does, and
// a bus that comes later, or comes back after going away, brings the item again.
class StatusHostSwitch final : public QObject, public StatusItemPresenter {
 public:
  static constexpr std::chrono::milliseconds watcherGrace{2000};
  // How long a tray manager that has just come is left to settle before the icon docks.
  static constexpr std::chrono::milliseconds trayCalm{500};

  // `switched` runs after the item went from one host to the other.
  StatusHostSwitch(platform::ui::StatusItem& item, SessionBusOnQt& bus, StatusItemActions actions,
                   std::function<void()> switched);
  ~StatusHostSwitch() override;

  void contentChanged() override;
  void frameChanged() override;
  void setHighlighted(bool highlighted) override;
  unsigned long nativeWindow() const override;

  bool showsStatusNotifierItem() const { return notifierItem_ != nullptr; }
  bool showsTrayIcon() const { return trayIcon_ != nullptr; }

 private:
  enum class Host { Unknown, Registered, None };

  StatusItemPresenter* shown() const;
  void connected(DBusConnectionOnQt& connection);
  void lost();
  void watcherChanged();
  void askForHost();
  void follow();
  void graceOver();
  void showStatusNotifierItem();
  // Without a watcher that takes the item: the tray's icon, or else the window of our own.
  void showOwnWindow();
  void trayChanged();
  bool trayReady() const;
  void showTrayIcon();

  platform::ui::StatusItem& item_;
  SessionBusOnQt& bus_;
  int watch_ = 0;
  DBusConnectionOnQt* connection_ = nullptr;
  StatusItemActions actions_;
  std::function<void()> switched_;
  std::unique_ptr<sdbus::IProxy> busProxy_;
  std::unique_ptr<sdbus::IProxy> watcherProxy_;
  // D-Bus handlers only note what happened; the switch itself runs from the loop.
  QTimer followSoon_;
  QTimer grace_;
  QTimer undecided_;
  QTimer trayGrace_;
  QTimer trayCalm_;
  bool decided_ = false;
  bool watcherOwned_ = false;
  bool watcherRestarted_ = false;
  Host host_ = Host::Unknown;
  bool refused_ = false;
  bool highlighted_ = false;
  // The tray took the icon with it: whatever shows next is a switch.
  bool trayIconGone_ = false;
  std::unique_ptr<StatusNotifierItem> notifierItem_;
  std::unique_ptr<FallbackStatusWindow> window_;
  std::unique_ptr<TrayManagerWatch> tray_;
  std::unique_ptr<XEmbedTrayIcon> trayIcon_;
};

}  // namespace platform::qt
