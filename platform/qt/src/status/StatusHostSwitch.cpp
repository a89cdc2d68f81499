#include "status/StatusHostSwitch.h"

#include "platform/ui/StatusBar.h"

namespace platform::qt {

namespace {

constexpr const char* busName = "org.freedesktop.DBus";
constexpr const char* busPath = "/org/freedesktop/DBus";

}  // namespace

StatusHostSwitch::StatusHostSwitch(platform::ui::StatusItem& item, DBusConnectionOnQt& bus,
                                   StatusItemActions actions, std::function<void()> switched)
    : item_(item), bus_(bus), actions_(std::move(actions)), switched_(std::move(switched)) {
  followSoon_.setSingleShot(true);
  followSoon_.setInterval(0);
  connect(&followSoon_, &QTimer::timeout, this, [this] { follow(); });
  grace_.setSingleShot(true);
  grace_.setInterval(watcherGrace);
  connect(&grace_, &QTimer::timeout, this, [this] { graceOver(); });

  // Watch first, then ask: a watcher that comes in between is seen either way.
  try {
    busProxy_ = sdbus::createProxy(bus_.connection(), busName, busPath);
    busProxy_->uponSignal("NameOwnerChanged")
        .onInterface(busName)
        .call([this](const std::string& name, const std::string&, const std::string& newOwner) {
          if (name != StatusNotifierItem::watcherName) {
            return;
          }
          watcherOwned_ = !newOwner.empty();
          watcherRestarted_ = watcherRestarted_ || watcherOwned_;
          followSoon_.start();
        });
    busProxy_->finishRegistration();
    busProxy_->callMethod("NameHasOwner")
        .onInterface(busName)
        .withArguments(std::string(StatusNotifierItem::watcherName))
        .withTimeout(std::chrono::seconds(2))
        .storeResultsTo(watcherOwned_);
  } catch (const sdbus::Error&) {
    // A bus that can't tell: the window of our own, and whatever the watch still brings.
    watcherOwned_ = false;
  }
  follow();
  // The calls above may have read messages that no socket event will announce.
  bus_.process();
}

StatusHostSwitch::~StatusHostSwitch() {
  busProxy_.reset();
  notifierItem_.reset();
  window_.reset();
}

StatusItemPresenter* StatusHostSwitch::shown() const {
  if (notifierItem_) {
    return notifierItem_.get();
  }
  return window_.get();
}

void StatusHostSwitch::follow() {
  const bool restarted = watcherRestarted_;
  watcherRestarted_ = false;
  if (watcherOwned_) {
    grace_.stop();
    if (!notifierItem_) {
      showStatusNotifierItem();
    } else if (restarted) {
      notifierItem_->registerWithWatcher();
    }
  } else if (notifierItem_) {
    // The grace runs from the first moment the watcher was gone.
    if (!grace_.isActive()) {
      grace_.start();
    }
  } else if (!window_) {
    showOwnWindow();
  }
}

void StatusHostSwitch::graceOver() {
  if (!watcherOwned_ && notifierItem_) {
    showOwnWindow();
  }
}

void StatusHostSwitch::showStatusNotifierItem() {
  try {
    notifierItem_ = std::make_unique<StatusNotifierItem>(item_, bus_, actions_);
  } catch (const sdbus::Error&) {
    // The item can't be served: the window stays (or comes), and the next watcher tries again.
    notifierItem_.reset();
    if (!window_) {
      showOwnWindow();
    }
    return;
  }
  const bool wasWindow = window_ != nullptr;
  window_.reset();
  if (wasWindow && switched_) {
    switched_();
  }
}

void StatusHostSwitch::showOwnWindow() {
  const bool wasItem = notifierItem_ != nullptr;
  notifierItem_.reset();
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
