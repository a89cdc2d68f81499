#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

#include "shared/DBusConnectionOnQt.h"
#include "status/FallbackStatusWindow.h"
#include "status/StatusItemPresenter.h"
#include "status/StatusNotifierItem.h"

namespace platform::qt {

// The status item as the desktop has it now: a StatusNotifierItem while a watcher owns
// org.kde.StatusNotifierWatcher on the session bus, the window of our own otherwise. It
// follows the watcher's name for the whole run (panels start after us, restart, or come with
// an extension switched on later); a watcher that goes away is given a grace before the
// window comes back, since a restarting panel is back within it.
class StatusHostSwitch final : public QObject, public StatusItemPresenter {
 public:
  static constexpr std::chrono::milliseconds watcherGrace{2000};

  // `switched` runs after the item went from one host to the other.
  StatusHostSwitch(platform::ui::StatusItem& item, DBusConnectionOnQt& bus,
                   StatusItemActions actions, std::function<void()> switched);
  ~StatusHostSwitch() override;

  void contentChanged() override;
  void frameChanged() override;
  void setHighlighted(bool highlighted) override;
  unsigned long nativeWindow() const override;

  bool showsStatusNotifierItem() const { return notifierItem_ != nullptr; }

 private:
  StatusItemPresenter* shown() const;
  void follow();
  void graceOver();
  void showStatusNotifierItem();
  void showOwnWindow();

  platform::ui::StatusItem& item_;
  DBusConnectionOnQt& bus_;
  StatusItemActions actions_;
  std::function<void()> switched_;
  std::unique_ptr<sdbus::IProxy> busProxy_;
  // D-Bus handlers only note what happened; the switch itself runs from the loop.
  QTimer followSoon_;
  QTimer grace_;
  bool watcherOwned_ = false;
  bool watcherRestarted_ = false;
  bool highlighted_ = false;
  std::unique_ptr<StatusNotifierItem> notifierItem_;
  std::unique_ptr<FallbackStatusWindow> window_;
};

}  // namespace platform::qt
