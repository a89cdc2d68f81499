#include "status/StatusHostSwitch.h"

#include <algorithm>
#include <utility>

#include "platform/ui/StatusBar.h"

namespace platform::qt {

namespace {

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";
constexpr const char* watcherPath = "/StatusNotifierWatcher";

}  // namespace

StatusHostSwitch::StatusHostSwitch(platform::ui::StatusItem& item, SessionBusOnQt& bus,
                                   StatusItemActions actions, std::function<void()> switched)
    : item_(item), bus_(bus), actions_(std::move(actions)), switched_(std::move(switched)) {
  followSoon_.setSingleShot(true);
  followSoon_.setInterval(0);
  connect(&followSoon_, &QTimer::timeout, this, [this] { follow(); });
  grace_.setSingleShot(true);
  grace_.setInterval(watcherGrace);
  connect(&grace_, &QTimer::timeout, this, [this] { graceOver(); });
  trayGrace_.setSingleShot(true);
  trayGrace_.setInterval(watcherGrace);
  connect(&trayGrace_, &QTimer::timeout, this, [this] { follow(); });
  trayCalm_.setSingleShot(true);
  trayCalm_.setInterval(trayCalm);
  connect(&trayCalm_, &QTimer::timeout, this, [this] { follow(); });
  tray_ = TrayManagerWatch::open([this] { trayChanged(); });
  undecided_.setSingleShot(true);
  connect(&undecided_, &QTimer::timeout, this, [this] {
    decided_ = true;
    bus_.firstAnswerOverdue();
    follow();
  });

  // A bus that has no answer yet: the window once the bound for its first answer is over.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(bus_.firstAnswerDeadline() -
                                                                 std::chrono::steady_clock::now());
  if (bus_.unreachable() || left.count() <= 0) {
    decided_ = true;
    bus_.firstAnswerOverdue();
  } else {
    undecided_.start(static_cast<int>(left.count()));
  }
  watch_ = bus_.watch(
      {[this](DBusConnectionOnQt& connection) { connected(connection); }, [this] { lost(); }});
  follow();
}

StatusHostSwitch::~StatusHostSwitch() {
  bus_.unwatch(watch_);
  watcherProxy_.reset();
  busProxy_.reset();
  notifierItem_.reset();
  trayIcon_.reset();
  window_.reset();
  tray_.reset();
}

StatusItemPresenter* StatusHostSwitch::shown() const {
  if (notifierItem_) {
    return notifierItem_.get();
  }
  if (trayIcon_) {
    return trayIcon_.get();
  }
  return window_.get();
}

void StatusHostSwitch::connected(DBusConnectionOnQt& connection) {
  connection_ = &connection;
  // Watch first, then ask: a watcher that comes in between is seen either way.
  try {
    busProxy_ = sdbus::createProxy(connection.connection(), busName, busPath);
    busProxy_->uponSignal("NameOwnerChanged")
        .onInterface(busName)
        .call([this](const std::string& name, const std::string&, const std::string& newOwner) {
          if (name != StatusNotifierItem::watcherName) {
            return;
          }
          watcherOwned_ = !newOwner.empty();
          watcherRestarted_ = watcherRestarted_ || watcherOwned_;
          watcherChanged();
        });
    busProxy_->finishRegistration();
    busProxy_->callMethodAsync("NameHasOwner")
        .onInterface(busName)
        .withArguments(std::string(StatusNotifierItem::watcherName))
        .uponReplyInvoke([this](const sdbus::Error* error, bool owned) {
          // A bus that can't tell: the window of our own, and whatever the watch still brings.
          watcherOwned_ = error == nullptr && owned;
          watcherChanged();
        });
  } catch (const sdbus::Error&) {
    busProxy_.reset();
    decided_ = true;
    followSoon_.start();
  }
  connection.process();
}

void StatusHostSwitch::lost() {
  // What lived on the connection goes with it; an item on a bus that is gone is shown by no
  // one, so the window comes at once.
  watcherProxy_.reset();
  busProxy_.reset();
  connection_ = nullptr;
  watcherOwned_ = false;
  host_ = Host::Unknown;
  decided_ = true;
  grace_.stop();
  if (notifierItem_ || (!window_ && !trayIcon_)) {
    showOwnWindow();
  }
}

void StatusHostSwitch::watcherChanged() {
  // Another watcher (or none): whatever the last one said no longer holds.
  refused_ = false;
  host_ = Host::Unknown;
  watcherProxy_.reset();
  if (watcherOwned_) {
    askForHost();
  } else {
    decided_ = true;
  }
  followSoon_.start();
}

void StatusHostSwitch::askForHost() {
  if (!connection_) {
    return;
  }
  try {
    watcherProxy_ =
        sdbus::createProxy(connection_->connection(), StatusNotifierItem::watcherName, watcherPath);
    // A host that comes to a watcher without one: the item goes to it then.
    watcherProxy_->uponSignal("StatusNotifierHostRegistered")
        .onInterface(StatusNotifierItem::watcherName)
        .call([this] {
          host_ = Host::Registered;
          refused_ = false;
          followSoon_.start();
        });
    watcherProxy_->finishRegistration();
    watcherProxy_->callMethodAsync("Get")
        .onInterface("org.freedesktop.DBus.Properties")
        .withArguments(std::string(StatusNotifierItem::watcherName),
                       std::string("IsStatusNotifierHostRegistered"))
        .uponReplyInvoke([this](const sdbus::Error* error, sdbus::Variant value) {
          // A watcher that can't tell is given the benefit of the doubt.
          bool registered = true;
          if (error == nullptr) {
            try {
              registered = value.get<bool>();
            } catch (const sdbus::Error&) {
            }
          }
          host_ = registered ? Host::Registered : Host::None;
          decided_ = true;
          followSoon_.start();
        });
  } catch (const sdbus::Error&) {
    watcherProxy_.reset();
    host_ = Host::Registered;
  }
  connection_->process();
}

void StatusHostSwitch::follow() {
  const bool restarted = watcherRestarted_;
  const bool takes = watcherOwned_ && host_ == Host::Registered && !refused_;
  if (takes) {
    watcherRestarted_ = false;
    grace_.stop();
    if (!notifierItem_) {
      showStatusNotifierItem();
    } else if (restarted) {
      notifierItem_->registerWithWatcher();
    }
  } else if (notifierItem_ && watcherOwned_ && (refused_ || host_ == Host::None)) {
    // A watcher that is there and won't show the item: the window now.
    grace_.stop();
    showOwnWindow();
  } else if (notifierItem_ && !watcherOwned_) {
    // The grace runs from the first moment the watcher was gone.
    if (!grace_.isActive()) {
      grace_.start();
    }
  } else if (!notifierItem_ && decided_ && !trayGrace_.isActive()) {
    // The tray's icon or the window, whichever the desktop has room for now.
    const bool trayThere = trayReady();
    if ((trayThere && !trayIcon_) || (!trayThere && !trayIcon_ && !window_)) {
      showOwnWindow();
    }
  }
}

void StatusHostSwitch::trayChanged() {
  // The icon belongs to the manager that embedded it: another one, or none, takes it away.
  if (trayIcon_ && trayIcon_->manager() != tray_->manager()) {
    trayIcon_.reset();
    trayIconGone_ = true;
    if (tray_->manager() == 0) {
      trayGrace_.start();  // a tray that restarts is back within it
    }
  }
  if (tray_->manager() != 0) {
    trayGrace_.stop();
    // A manager that has just taken the selection may not have laid its tray out yet:
    // trayer sized an icon docked at once to 1 px.
    trayCalm_.start();
  }
  followSoon_.start();
}

bool StatusHostSwitch::trayReady() const {
  return tray_ && tray_->manager() != 0 && !trayCalm_.isActive();
}

void StatusHostSwitch::graceOver() {
  if (!watcherOwned_ && notifierItem_) {
    showOwnWindow();
  }
}

void StatusHostSwitch::showTrayIcon() {
  const bool wasElsewhere =
      notifierItem_ != nullptr || window_ != nullptr || std::exchange(trayIconGone_, false);
  notifierItem_.reset();
  window_.reset();
  trayIcon_ = std::make_unique<XEmbedTrayIcon>(item_, *tray_, actions_);
  trayIcon_->setHighlighted(highlighted_);
  if (wasElsewhere && switched_) {
    switched_();
  }
}

void StatusHostSwitch::showStatusNotifierItem() {
  if (!connection_) {
    return;
  }
  try {
    notifierItem_ = std::make_unique<StatusNotifierItem>(item_, *connection_, actions_, [this] {
      refused_ = true;
      followSoon_.start();
    });
  } catch (const sdbus::Error&) {
    // The item can't be served: the window stays (or comes), and the next watcher tries again.
    notifierItem_.reset();
    if (!window_) {
      showOwnWindow();
    }
    return;
  }
  const bool wasWindow =
      window_ != nullptr || trayIcon_ != nullptr || std::exchange(trayIconGone_, false);
  window_.reset();
  trayIcon_.reset();
  if (wasWindow && switched_) {
    switched_();
  }
}

void StatusHostSwitch::showOwnWindow() {
  if (trayReady()) {
    if (!trayIcon_) {
      showTrayIcon();
    }
    return;
  }
  const bool wasItem =
      notifierItem_ != nullptr || trayIcon_ != nullptr || std::exchange(trayIconGone_, false);
  notifierItem_.reset();
  trayIcon_.reset();
  if (window_) {
    return;
  }
  // A host's Activate moved the strip to where the panel drew the item: back to the bar.
  platform::ui::StatusBar::system().layout();
  window_ = std::make_unique<FallbackStatusWindow>(item_, actions_);
  window_->setHighlighted(highlighted_);
  window_->contentChanged();
  if (wasItem && switched_) {
    switched_();
  }
}

void StatusHostSwitch::contentChanged() {
  if (auto* presenter = shown()) {
    presenter->contentChanged();
  }
}

void StatusHostSwitch::frameChanged() {
  if (auto* presenter = shown()) {
    presenter->frameChanged();
  }
}

void StatusHostSwitch::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  if (auto* presenter = shown()) {
    presenter->setHighlighted(highlighted);
  }
}

unsigned long StatusHostSwitch::nativeWindow() const {
  const auto* presenter = shown();
  return presenter ? presenter->nativeWindow() : 0UL;
}

}  // namespace platform::qt
