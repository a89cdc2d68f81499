#include "session/QtUiBackend.h"

#include <QCursor>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/RunLoop.h"
#include "platform/qt/QtBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Popover.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"
#include "session/DisplayLoss.h"
#include "session/SwayWorkspaces.h"
#include "session/X11DockStruts.h"
#include "shared/ImageConversion.h"
#include "shared/X11WindowHints.h"
#include "status/FallbackStatusWindow.h"
#include "status/StatusHostSwitch.h"
#include "status/StatusMetrics.h"
#include "status/StatusNotifierItem.h"
#include "status/StatusText.h"

namespace platform::qt {

using platform::ui::Popover;
using platform::ui::Rect;
using platform::ui::StatusItem;

namespace {

// A press on the panel's own tray icon closes the popover through the monitor; the host's
// Activate for that same press must not open it again.
constexpr double trayClickWindow = 0.5;

// Keeps a popover's panel window for as long as the popover's model window lives.
class PanelPeer final : public platform::ui::ViewPeer {
 public:
  explicit PanelPeer(PanelWindow* panel) : panel_(panel) {}
  ~PanelPeer() override {
    if (panel_ && QCoreApplication::instance()) {
      delete panel_.data();
    }
  }
  void viewChanged(platform::ui::View&, platform::ui::ViewChange) override {
    if (panel_) {
      panel_->followModelFrame();
    }
  }
  PanelWindow* panel() const { return panel_; }

 private:
  QPointer<PanelWindow> panel_;
};

}  // namespace

QtUiBackend::QtUiBackend(int& argc, char** argv, Options options)
    : application_(std::make_unique<QApplication>(argc, argv)), options_(options) {
  // The program lives in the status bar; closing its panel is no reason to end it.
  watchForLostDisplay();
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationName(QStringLiteral("Melobar"));
  // The Wayland app id, after the desktop entry: compositors' rules match it.
  QGuiApplication::setDesktopFileName(QStringLiteral("melobar"));
  if (options_.outsidePresses == OutsidePresses::Automatic &&
      QGuiApplication::platformName() == QLatin1String("xcb")) {
    pressMonitor_ = X11PressMonitor::open(
        nullptr, [this](unsigned long window) { return isOwnWindow(window); },
        [this](const platform::ui::Event& event) { pressInOtherApplication(event); });
  }
  bus_ = std::make_unique<SessionBusOnQt>();
  colorScheme_ = std::make_unique<ColorSchemeFollower>();
  bus_->watch({[this](DBusConnectionOnQt& connection) { colorScheme_->connected(connection); },
               [this] { colorScheme_->disconnected(); }});
  // On a Wayland session, XInput2 sees presses only in XWayland's windows, not in native
  // ones: there losing activation closes the panel too (not under weston, which never lets
  // it keep the focus).
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  waylandSession_ = wayland != nullptr && *wayland != '\0';
  deactivationCloses_ = (!pressMonitor_ || waylandSession_) && !westonWindowManager();
}

QtUiBackend::~QtUiBackend() {
  // The widgets go while Qt is still there; the model's peers then find them gone.
  for (const auto& panel : panels_) {
    delete panel.data();
  }
  for (const auto& presenter : presenters_) {
    delete presenter.object();
  }
  pressMonitor_.reset();
  desktopCatcher_.reset();
  commands_.reset();
  bus_.reset();
  colorScheme_.reset();
  stopWatchingForLostDisplay();
  application_.reset();
}

namespace {

// QRect's width() and height() overflow int on a geometry scaled out of range (a scale factor of
// 0 or NaN makes the far edge INT_MAX): taken from the edges in double instead.
Rect rectOf(const QRect& rect) {
  const double left = rect.left();
  const double top = rect.top();
  return platform::ui::makeRect(left, top, static_cast<double>(rect.right()) - left + 1.0,
                                static_cast<double>(rect.bottom()) - top + 1.0);
}

}  // namespace

Rect QtUiBackend::screenFrame() const {
  // The strip's top right corner is the work area's: the window of our own stays off a top
  // bar's status area (i3bar's, say) and off a dock at the right.
  const auto all = screens();
  if (all.empty()) {
    return {};
  }
  const Rect& frame = all.front().frame;
  const Rect& work = all.front().workArea;
  if (work.size.width <= 0.0 || work.size.height <= 0.0 || work.minY() < frame.minY() ||
      work.maxX() > frame.maxX() || work.minY() >= frame.maxY() || work.maxX() <= frame.minX()) {
    return frame;
  }
  return platform::ui::makeRect(frame.minX(), work.minY(), work.maxX() - frame.minX(),
                                frame.maxY() - work.minY());
}

double QtUiBackend::statusBarThickness() const {
  const QFontMetricsF metrics(QApplication::font());
  return std::max(22.0, std::ceil(metrics.height() + 6.0));
}

double QtUiBackend::statusButtonWidth(const std::string& title,
                                      const platform::Image* image) const {
  // As wide as it is drawn: a long text elided to its share of the screen.
  const double iconWidth = image ? pointSize(*image).width() : 0.0;
  double width = iconWidth;
  if (!title.empty()) {
    const QFontMetricsF metrics(QApplication::font());
    const double textWidth = metrics.horizontalAdvance(boundedStatusText(title));
    width +=
        std::ceil(std::min(textWidth, statusTextMaxWidth(rectWidth(screenFrame()), iconWidth)));
    if (image) {
      width += statusIconTextSpacing;
    }
  }
  return width > 0.0 ? width + 2.0 * statusPadding : 0.0;
}

std::vector<ScreenArea> QtUiBackend::screens() const {
  std::vector<ScreenArea> areas;
  // i3 publishes no work area: the bars' struts say what they hold.
  const auto docks = QGuiApplication::platformName() == QLatin1String("xcb")
                         ? dockStrutsWithoutWorkArea()
                         : std::nullopt;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const Rect frame = rectOf(screen->geometry());
    Rect work = rectOf(screen->availableGeometry());
    if (docks && !docks->struts.empty()) {
      // Struts count device pixels from the display's corner; the frame is in Qt's points.
      const double ratio = screen->devicePixelRatio() > 0.0 ? screen->devicePixelRatio() : 1.0;
      std::vector<DockStrut> scaled = docks->struts;
      for (DockStrut& strut : scaled) {
        for (double* value :
             {&strut.left, &strut.right, &strut.top, &strut.bottom, &strut.leftStartY,
              &strut.leftEndY, &strut.rightStartY, &strut.rightEndY, &strut.topStartX,
              &strut.topEndX, &strut.bottomStartX, &strut.bottomEndX}) {
          *value /= ratio;
        }
      }
      work = workAreaFromStruts(
          frame, {docks->display.width / ratio, docks->display.height / ratio}, scaled);
    }
    areas.push_back({frame, work, screen->devicePixelRatio()});
  }
  // Under sway, XWayland's screens say nothing of the bars (layer-shell's exclusive zones):
  // sway's workspaces do.
  if (waylandSession_) {
    for (const Rect& workspace : swayVisibleWorkspaceAreas()) {
      const platform::ui::Point middle{workspace.minX() + workspace.size.width / 2.0,
                                       workspace.minY() + workspace.size.height / 2.0};
      for (ScreenArea& area : areas) {
        if (area.frame.contains(middle)) {
          area.workArea = workspace;
        }
      }
    }
  }
  return areas;
}

std::optional<platform::ui::Point> QtUiBackend::pointer() const {
  // Wayland tells a client where the pointer is only while it is over the client's windows,
  // and XWayland's pointer stays where it last was over an X window.
  if (waylandSession_ || QGuiApplication::platformName() != QLatin1String("xcb")) {
    return std::nullopt;
  }
  const QPoint at = QCursor::pos();
  return platform::ui::Point{static_cast<double>(at.x()), static_cast<double>(at.y())};
}

void QtUiBackend::moveItemTo(StatusItem& item, platform::ui::Point point) const {
  // The strip goes where the item is, so the anchor in its button lies under the user's click.
  const Rect frame = item.window().frame();
  const double thickness = frame.size.height;
  const auto screen = screenAt(point, screens());
  double top = point.y - thickness / 2.0;
  if (screen) {
    top = std::max(screen->frame.minY(), std::min(top, screen->frame.maxY() - thickness));
  }
  item.window().setFrame(
      platform::ui::makeRect(point.x - frame.size.width / 2.0, top, frame.size.width, thickness));
}

void QtUiBackend::clickItemAt(StatusItem& item, std::optional<platform::ui::Point> point) {
  if (point) {
    moveItemTo(item, *point);
  } else {
    openAtStatusCorner_ = waylandSession_;
  }
  if (auto* button = item.button()) {
    button->performClick();
  }
  // Spent by the panel the click opened; a click that closed one leaves nothing behind.
  openAtStatusCorner_ = false;
}

StatusItemActions QtUiBackend::statusItemActions(StatusItem& item) {
  StatusItemActions actions;
  actions.activate = [this, &item](int x, int y) {
    if (justClosedByOutsidePress()) {
      return;
    }
    ActivationClues clues;
    // (0, 0) is what hosts send when they don't know.
    if (x != 0 || y != 0) {
      // Hosts give device pixels; at a scale other than 1 our points are not those.
      clues.hostPoint = fromDevicePixels(
          platform::ui::Point{static_cast<double>(x), static_cast<double>(y)}, screens());
    }
    clues.pointer = pointer();
    clues.lastGood = lastActivation_;
    const auto point = waylandSession_ ? waylandActivationPoint(clues, screens())
                                       : activationPoint(clues, screens());
    if (point) {
      lastActivation_ = point;
    }
    clickItemAt(item, point);
  };
  actions.showPanel = [this, &item](bool fromTray) {
    if (anyPanelVisible()) {
      return;
    }
    // From the tray's menu: where the item was last clicked, or else at the pointer (the menu
    // opened from the item). The window of our own is the item itself.
    if (fromTray) {
      clickItemAt(item, lastActivation_ ? lastActivation_ : pointer());
    } else if (auto* button = item.button()) {
      button->performClick();
    }
  };
  actions.menuOpenedByClick = [this, &item, showPanel = actions.showPanel] {
    // The press on the item that opened the menu has closed an open panel: it stays closed.
    if (justClosedByOutsidePress()) {
      return;
    }
    // Where that press wasn't seen (a Wayland session), the click on the item closes it.
    if (anyPanelVisible()) {
      if (auto* button = item.button()) {
        button->performClick();
      }
      return;
    }
    showPanel(true);
  };
  // Playback belongs to the program: the action goes along the responder chain to it.
  actions.togglePlay = [] {
    platform::ui::Application::shared().sendAction("togglePlay:", nullptr, nullptr);
  };
  actions.turnVolume = [](int notches) {
    const char* action = notches > 0 ? "raiseVolume:" : "lowerVolume:";
    for (int i = 0; i < std::abs(notches); ++i) {
      platform::ui::Application::shared().sendAction(action, nullptr, nullptr);
    }
  };
  actions.quit = [] { platform::ui::Application::shared().terminate(nullptr); };
  return actions;
}

void QtUiBackend::statusItemCreated(StatusItem& item) {
  QObject* object = nullptr;
  StatusItemPresenter* presenter = nullptr;
  if (options_.statusHost == StatusHost::Automatic) {
    // A panel that comes or goes moves the item; an open popover follows it.
    auto* host =
        new StatusHostSwitch(item, *bus_, statusItemActions(item), [this] { placeShownPanels(); });
    object = host;
    presenter = host;
  } else {
    auto* window = new FallbackStatusWindow(item, statusItemActions(item));
    object = window;
    presenter = window;
  }
  PresenterHandle handle(object, presenter);
  presenters_.push_back(handle);
  if (auto* button = item.button()) {
    button->setPeer(std::make_unique<StatusButtonPeer>(handle));
  }
  item.window().setPeer(std::make_unique<StatusWindowPeer>(handle));
  presenter->contentChanged();
}

bool QtUiBackend::usesStatusNotifierItem() const {
  return std::any_of(presenters_.begin(), presenters_.end(), [](const PresenterHandle& handle) {
    const auto* host = dynamic_cast<const StatusHostSwitch*>(handle.get());
    return host != nullptr && host->showsStatusNotifierItem();
  });
}

bool QtUiBackend::showsOwnWindow() const {
  return std::any_of(presenters_.begin(), presenters_.end(), [](const PresenterHandle& handle) {
    const auto* host = dynamic_cast<const StatusHostSwitch*>(handle.get());
    return host == nullptr || (!host->showsStatusNotifierItem() && !host->showsTrayIcon());
  });
}

PanelWindow* QtUiBackend::panelOf(Popover& popover) {
  auto* peer = dynamic_cast<PanelPeer*>(popover.window().peer());
  return peer ? peer->panel() : nullptr;
}

void QtUiBackend::popoverWillShow(Popover& popover) {
  PanelWindow* panel = panelOf(popover);
  if (!panel) {
    panel = new PanelWindow(popover, [this] { panelDeactivated(); });
    popover.window().setPeer(std::make_unique<PanelPeer>(panel));
    panels_.emplace_back(panel);
  }
  placeUnderAnchor(popover);
  if (runningCommand_) {
    placeAtPointer(popover);
  }
  if (std::exchange(openAtStatusCorner_, false)) {
    placeAtStatusCorner(popover);
  }
  if (waylandSession_ && !bypassWindowManager() &&
      QGuiApplication::platformName() == QLatin1String("xcb")) {
    if (!desktopCatcher_) {
      desktopCatcher_ = std::make_unique<DesktopPressCatcher>([this] {
        pressInOtherApplication(
            platform::ui::Event(platform::ui::EventType::LeftMouseDown, {}, nullptr, {}));
      });
    }
    desktopCatcher_->cover();
  }
  // The press that led here (on the menu's entry, which has closed since) is not one outside
  // the panel about to open.
  if (pressMonitor_) {
    pressMonitor_->forgetEarlierPresses();
  }
  panel->present();
  setHighlighted(true);
}

void QtUiBackend::placeUnderAnchor(Popover& popover) const {
  const auto& content = popover.window().contentView();
  platform::ui::Size size = popover.window().frame().size;
  if (content && (size.width <= 0.0 || size.height <= 0.0)) {
    size = content->frame().size;
  }
  const Rect anchor = popover.anchorOnScreen();
  // The item the anchor lies in: the panel keeps clear of all of it.
  Rect item{{anchor.minX(), anchor.maxY() - statusBarThickness()},
            {anchor.size.width, statusBarThickness()}};
  const platform::ui::Point anchorCentre{anchor.minX() + anchor.size.width / 2.0,
                                         anchor.minY() + anchor.size.height / 2.0};
  for (auto& entry : platform::ui::StatusBar::system().items()) {
    const Rect frame = entry->window().frame();
    if (frame.contains(anchorCentre)) {
      item = frame;
    }
  }
  // On a short screen (or a large scale) the panel gives up artwork before it would cover
  // the item or leave the work area.
  if (PanelWindow* panel = panelOf(popover)) {
    size = panel->fitContent(roomBesideItem(item, screens()));
  }
  popover.window().setFrame(placePanel(item, anchor, size, screens()));
}

platform::ui::InstanceClaim QtUiBackend::claimInstance(
    const std::string& name, std::vector<platform::ui::InstanceCommand> commands,
    std::function<void(platform::ui::InstanceClaim)> later) {
  instanceName_ = name;
  instanceCommands_ = std::move(commands);
  // Asked on every connection the bus gets, so that commands come back with a bus that does.
  bus_->watch({[this](DBusConnectionOnQt& connection) { serveCommands(connection); },
               [this] { commands_.reset(); }});
  // A short wait for the bus's answer, with Qt's loop running: a second instance on a bus that
  // answers is told before it shows anything; a bus that keeps silent holds up nothing else.
  QEventLoop waiting;
  QTimer bound;
  bound.setSingleShot(true);
  QObject::connect(&bound, &QTimer::timeout, &waiting, &QEventLoop::quit);
  bus_->onAttemptOver([this, &waiting] {
    if (bus_->unreachable() || firstClaim_) {
      waiting.quit();
    }
  });
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(bus_->firstAnswerDeadline() -
                                                                 std::chrono::steady_clock::now());
  laterClaim_ = [&waiting](platform::ui::InstanceClaim) { waiting.quit(); };
  if (!firstClaim_ && !bus_->unreachable() && left.count() > 0) {
    bound.start(static_cast<int>(left.count()));
    waiting.exec();
  }
  bus_->onAttemptOver({});
  laterClaim_ = {};
  if (firstClaim_) {
    return *firstClaim_;
  }
  if (bus_->unreachable()) {
    return platform::ui::InstanceClaim::Unavailable;
  }
  bus_->firstAnswerOverdue();
  laterClaim_ = std::move(later);
  return platform::ui::InstanceClaim::Pending;
}

void QtUiBackend::serveCommands(DBusConnectionOnQt& connection) {
  std::vector<platform::bus::Command> served;
  for (const auto& command : instanceCommands_) {
    if (command.performWithText) {
      platform::bus::Command served1{command.name, {}};
      served1.performWithText = [this, perform = command.performWithText](const std::string& text) {
        runningCommand_ = true;
        auto refusal = perform(text);
        runningCommand_ = false;
        return refusal;
      };
      served.push_back(std::move(served1));
      continue;
    }
    served.push_back({command.name, [this, perform = command.perform] {
                        runningCommand_ = true;
                        perform();
                        runningCommand_ = false;
                      }});
  }
  commands_ = platform::bus::CommandService::serve(
      connection.connection(), instanceName_, std::move(served),
      [this](platform::bus::CommandService::Claim outcome) {
        switch (outcome) {
          case platform::bus::CommandService::Claim::Claimed:
            claimDecided(platform::ui::InstanceClaim::Claimed);
            return;
          case platform::bus::CommandService::Claim::AlreadyRunning:
            // Its object is no use: the commands go to the instance that owns the name.
            commands_.reset();
            claimDecided(platform::ui::InstanceClaim::AlreadyRunning);
            return;
          case platform::bus::CommandService::Claim::Failed:
            break;
        }
        claimDecided(platform::ui::InstanceClaim::Unavailable);
      });
  connection.process();
}

void QtUiBackend::claimDecided(platform::ui::InstanceClaim outcome) {
  if (firstClaim_) {
    // A claim again, on a bus that came back: another instance may have taken the name
    // meanwhile; this one goes on with its status item.
    if (outcome == platform::ui::InstanceClaim::AlreadyRunning) {
      std::fprintf(stderr,
                   "melobar: another Melobar took %s while the session bus was away; the "
                   "commands go to it\n",
                   instanceName_.c_str());
    }
    return;
  }
  firstClaim_ = outcome;
  if (auto later = std::exchange(laterClaim_, {})) {
    later(outcome);
  }
}

void QtUiBackend::placeAtPointer(Popover& popover) const {
  // Opened from another process (a bar's click handler): no item was clicked, so the panel
  // opens by the pointer, which is in the bar that ran the command, with the rules of a click
  // on the item there (else at the last good point, else it stays under its anchor).
  ActivationClues clues;
  clues.pointer = pointer();
  clues.lastGood = lastActivation_;
  const auto point = activationPoint(clues, screens());
  if (!point) {
    // The window of our own is the item, where it is known to be: the panel stays under it.
    if (waylandSession_ && !showsOwnWindow()) {
      placeAtStatusCorner(popover);
    }
    return;
  }
  const double thickness = statusBarThickness();
  const Rect item{{point->x - thickness / 2.0, point->y - thickness / 2.0}, {thickness, thickness}};
  const Rect anchor{{point->x, point->y}, {0.0, 0.0}};
  popover.window().setFrame(placePanel(item, anchor, popover.window().frame().size, screens()));
}

void QtUiBackend::placeAtStatusCorner(Popover& popover) const {
  const auto all = screens();
  if (!all.empty()) {
    popover.window().setFrame(panelAtStatusCorner(popover.window().frame().size, all.front()));
  }
}

void QtUiBackend::placeShownPanels() {
  for (const auto& panel : panels_) {
    if (panel && panel->isVisible()) {
      placeUnderAnchor(panel->popover());
    }
  }
}

void QtUiBackend::popoverDidClose(Popover& popover) {
  if (PanelWindow* panel = panelOf(popover)) {
    panel->hide();
  }
  if (desktopCatcher_ && !anyPanelVisible()) {
    desktopCatcher_->hide();
  }
  setHighlighted(false);
}

void QtUiBackend::setHighlighted(bool highlighted) {
  for (const auto& presenter : presenters_) {
    if (auto* p = presenter.get()) {
      p->setHighlighted(highlighted);
    }
  }
}

bool QtUiBackend::isOwnWindow(unsigned long window) const {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->testAttribute(Qt::WA_WState_Created) &&
        static_cast<unsigned long>(widget->winId()) == window) {
      return true;
    }
  }
  return false;
}

void QtUiBackend::pressInOtherApplication(const platform::ui::Event& event) {
  const bool wasShown = anyPanelVisible();
  platform::ui::Event::dispatchToGlobalMonitors(event);
  if (wasShown && !anyPanelVisible()) {
    lastOutsideClose_ = platform::RunLoop::main().now();
  }
}

bool QtUiBackend::anyPanelVisible() const {
  for (const auto& panel : panels_) {
    const PanelWindow* window = panel.data();
    if (window != nullptr && window->isVisible()) {
      return true;
    }
  }
  return false;
}

void QtUiBackend::panelDeactivated() {
  // Where presses elsewhere can't be observed (Wayland), the panel losing activation to
  // another application stands in for them.
  if (!deactivationCloses_ || QApplication::activeWindow() != nullptr) {
    return;
  }
  pressInOtherApplication(
      platform::ui::Event(platform::ui::EventType::LeftMouseDown, {}, nullptr, {}));
}

bool QtUiBackend::justClosedByOutsidePress() const {
  return platform::RunLoop::main().now() - lastOutsideClose_ < trayClickWindow;
}

}  // namespace platform::qt
