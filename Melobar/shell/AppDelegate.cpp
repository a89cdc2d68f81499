#include "shell/AppDelegate.h"

#include <utility>

#include "Audrix/Audrix.h"
#include "panel/ViewController.h"
#include "platform/ui/Backend.h"

using platform::NotificationCenter;
using platform::Object;
using platform::ui::makeRect;
using platform::ui::rectHeight;
using platform::ui::rectWidth;

namespace {

// One line of a tool tip: the player's line breaks are spaces there.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

std::string AppDelegate::statusToolTip(const std::string& artist, const std::string& title,
                                       const std::optional<std::string>& album) {
  std::string toolTip = oneLine(artist + " - " + title);
  // The album under it, when the player names one that says something the line doesn't.
  if (album && !album->empty()) {
    const std::string albumLine = oneLine(*album);
    if (albumLine != toolTip) {
      toolTip += "\n" + albumLine;
    }
  }
  return toolTip;
}

AppDelegate::AppDelegate(Clock now)
    : clock(now ? std::move(now) : [] { return platform::RunLoop::main().now(); }),
      statusItem(platform::ui::StatusBar::system().statusItemWithLength(
          platform::ui::VariableStatusItemLength)),
      popover(std::make_shared<platform::ui::Popover>()),
      icon(platform::Image::named("StatusBarButtonImage")),
      hiddenView(std::make_shared<platform::ui::View>(makeRect(0.0, 0.0, 1.0, 1.0))) {
  registerAction("togglePopover:", [this](Object* sender) { togglePopover(sender); });
  registerAction("showPopover:", [this](Object* sender) { showPopover(sender); });
  registerAction("closePopover:", [this](Object* sender) { closePopover(sender); });
  registerAction("remoteTogglePopover:", [this](Object* sender) { remoteTogglePopover(sender); });
  registerAction("togglePlay:", [this](Object* sender) { togglePlay(sender); });
  registerAction("goLeft:", [this](Object* sender) { goLeft(sender); });
  registerAction("goRight:", [this](Object* sender) { goRight(sender); });
  registerAction("showPlayer:", [this](Object* sender) { showPlayer(sender); });
  registerAction("selectPlayer:", [this](Object* sender) { selectPlayer(sender); });
  registerAction("raiseVolume:", [this](Object* sender) { raiseVolume(sender); });
  registerAction("lowerVolume:", [this](Object* sender) { lowerVolume(sender); });
}

AppDelegate::~AppDelegate() {
  // The centre and the timer hold blocks that reach this object; neither may outlive it, even
  // when the delegate goes without a termination (a test, an aborted start).
  NotificationCenter::defaultCenter().removeObserver(this);
  if (timer) {
    timer->invalidate();
  }
}

void AppDelegate::applicationDidFinishLaunching(const platform::Notification&) {
  if (auto* button = statusItem->button()) {
    button->setAction("togglePopover:");
    button->addSubview(hiddenView);
    updateTitle();
    initialWidth = rectWidth(button->bounds());
    updateHidden();
  }
  updatePlayerEntry();

  popover->setContentViewController(std::make_shared<ViewController>("ViewController", nullptr));
  eventMonitor =
      std::make_unique<EventMonitor>(outsidePressMask, [this](platform::ui::Event* event) {
        if (popover->isShown()) {
          closePopover(event);
          closedByPressElsewhere = clock();
        }
      });

  timer = platform::Timer::scheduledTimer(
      5.0, [this] { postUpdateNotification(); }, true);
  // The open panel posts every 0.8 s, and each post redraws the title too: a tick of ours then
  // joins the panel's tick before it instead of waking the program on its own.
  timer->setLeeway(0.8);
  NotificationCenter::defaultCenter().addObserver(
      this, InternalNotification::key(), [this](const platform::Notification& notification) {
        // The open panel's tick redraws the title beside it; the players' menu follows on our
        // own tick (which joins a panel tick), as it does while the panel is closed.
        const auto* panel = panelController();
        updateTitleAndPopover(panel == nullptr || notification.object != panel);
      });
}

void AppDelegate::applicationWillTerminate(const platform::Notification&) {
  if (eventMonitor) {
    eventMonitor->stop();
  }
  NotificationCenter::defaultCenter().removeObserver(this);
  // Termination before launch has no timer to stop.
  if (timer) {
    timer->invalidate();
  }
}

void AppDelegate::postUpdateNotification() {
  NotificationCenter::defaultCenter().post(InternalNotification::key(), this);
}

void AppDelegate::updateTitleAndPopover(bool withPlayers) {
  updateTitle();
  updateHidden();
  // Players come and go without a change of the title.
  if (withPlayers) {
    updatePlayerEntry();
  }
}

void AppDelegate::updateTitle() {
  const PlayerState state = Audrix::playerState();
  const std::shared_ptr<Track> track = Audrix::currentTrack();
  const std::optional<std::string> artist = track->artist();
  if (titleFormat.text) {
    updateFormattedTitle(state, track, artist);
    return;
  }
  if (!artist) {
    statusItem->setTitle(std::nullopt);
    if (auto* button = statusItem->button()) {
      button->setImage(icon);
      button->setToolTip(std::string());
    }
    // Forget what was shown, so that the text comes back with the player even when it is the
    // same track in the same state.
    lastTitle.clear();
    lastArtist.clear();
    lastState = PlayerState::playing;
    return;
  }
  std::optional<std::string> title = track->title();
  if (!title) {
    return;
  }
  if (lastTitle == *title && lastArtist == *artist && lastState == state) {
    return;
  }
  lastText = fitted(*artist + " - " + *title + " ");
  statusItem->setTitle(lastText);
  lastArtist = *artist;
  // Kept, not copied: a title can be megabytes.
  lastTitle = std::move(*title);
  lastState = state;
  if (auto* button = statusItem->button()) {
    button->setImage(nullptr);
    button->setToolTip(statusToolTip(lastArtist, lastTitle, track->album()));
  }
}

void AppDelegate::updatePlayerEntry() {
  // Two more questions to the player at each redraw: only where a menu shows the answer.
  if (!platform::ui::uiBackend().statusItemsHaveMenus()) {
    return;
  }
  std::vector<platform::ui::StatusMenuEntry> entries;
  const auto players = Audrix::players();
  if (!players.empty()) {
    const std::optional<std::string> followed = Audrix::followedPlayer();
    for (const auto& player : players) {
      entries.push_back({player.identity, "selectPlayer:", player.name, player.name == followed});
    }
  }
  if (Audrix::playerCanRaise()) {
    if (const auto name = Audrix::playerName(); name && !name->empty()) {
      entries.push_back({"Show " + *name, "showPlayer:"});
    }
  }
  statusItem->setMenuEntries(std::move(entries));
}

void AppDelegate::updateHidden() {
  auto* button = statusItem->button();
  if (button == nullptr) {
    return;
  }
  const double w = rectWidth(button->bounds());
  const double x = w - initialWidth / 2.0;
  const double y = rectHeight(button->bounds()) - 1.0;
  hiddenView->setFrame(makeRect(x, y, 1.0, 1.0));
  button->updateLayer();
}

void AppDelegate::showPopover(Object*) {
  auto* button = statusItem->button();
  if (button == nullptr) {
    return;
  }
  initialWidth = rectWidth(button->bounds());
  updateHidden();
  popover->showRelativeToRect(hiddenView->bounds(), hiddenView.get(), platform::ui::RectEdge::MinY);
  if (eventMonitor) {
    eventMonitor->start();
  }
}

void AppDelegate::closePopover(Object* sender) {
  popover->performClose(sender);
  if (eventMonitor) {
    eventMonitor->stop();
  }
}

void AppDelegate::togglePopover(Object* sender) {
  if (popover->isShown()) {
    closePopover(sender);
  } else {
    showPopover(sender);
  }
}

void AppDelegate::remoteTogglePopover(Object* sender) {
  // Once only: the next request is another click.
  const std::optional<double> closedAt = std::exchange(closedByPressElsewhere, std::nullopt);
  if (!popover->isShown() && closedAt && clock() - *closedAt < sameClickWindow) {
    return;
  }
  togglePopover(sender);
}

ViewController* AppDelegate::panelController() const {
  return dynamic_cast<ViewController*>(popover->contentViewController().get());
}

void AppDelegate::togglePlay(Object* sender) {
  if (auto* controller = panelController()) {
    controller->togglePlay(sender);
  }
}

void AppDelegate::goLeft(Object* sender) {
  if (auto* controller = panelController()) {
    controller->goLeft(sender);
  }
}

void AppDelegate::selectPlayer(Object* sender) {
  if (const auto* choice = dynamic_cast<const platform::ui::StatusMenuChoice*>(sender)) {
    Audrix::followPlayer(choice->argument());
  }
}

void AppDelegate::showPlayer(Object* sender) {
  if (auto* controller = panelController()) {
    controller->showPlayer(sender);
  }
}

void AppDelegate::goRight(Object* sender) {
  if (auto* controller = panelController()) {
    controller->goRight(sender);
  }
}

namespace {

void stepVolume(int step) {
  if (const std::optional<int> volume = Audrix::soundVolume()) {
    Audrix::setSoundVolume(*volume + step);
  }
}

}  // namespace

void AppDelegate::raiseVolume(Object*) {
  stepVolume(volumeStep);
}

void AppDelegate::lowerVolume(Object*) {
  stepVolume(-volumeStep);
}
