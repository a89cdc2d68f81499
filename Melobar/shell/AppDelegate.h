#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Audrix/PlayerState.h"
#include "platform/Image.h"
#include "platform/NotificationCenter.h"
#include "platform/Object.h"
#include "platform/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/View.h"
#include "shell/EventMonitor.h"
#include "shell/TextTemplate.h"

class Track;
class ViewController;

// The application delegate: owns the status item and its title, the popover with the
// now-playing panel, the 5.0 s refresh timer and the monitor that closes the popover on a
// press in another application. Lives for the whole run, on the main thread.
class AppDelegate : public platform::ui::Responder, public platform::ui::ApplicationDelegate {
 public:
  // Seconds on some steady scale; by default the main run loop's (a test's manual clock).
  using Clock = std::function<double()>;

  explicit AppDelegate(Clock now = {});
  ~AppDelegate() override;

  void applicationDidFinishLaunching(const platform::Notification& notification) override;
  void applicationWillTerminate(const platform::Notification& notification) override;

  // The refresh timer's operation.
  void postUpdateNotification();
  // The update notification's observer; `withPlayers` refreshes the players' menu entries too.
  void updateTitleAndPopover(bool withPlayers = true);

  // Reads the player and redraws the status item when its artist, title or state changed.
  void updateTitle();
  // The status item's tool tip for a track: "Artist - Title", then on a second line the
  // album when there is one and it is not that same line. Set with the text, cleared with it.
  static std::string statusToolTip(const std::string& artist, const std::string& title,
                                   const std::optional<std::string>& album);

  // Keeps the popover's anchor initialWidth / 2 from the button's right edge.
  void updateHidden();

  // Actions, also reachable by message name: "showPopover:", "closePopover:", "togglePopover:".
  void showPopover(platform::Object* sender);
  void closePopover(platform::Object* sender);
  void togglePopover(platform::Object* sender);
  // The same, asked from outside ("remoteTogglePopover:", melobar --toggle-panel): a bar's
  // module that runs it on a click sees the press that has just closed the panel as a press
  // elsewhere, so a request that comes within sameClickWindow of such a closing is that same
  // click, and the panel stays closed.
  void remoteTogglePopover(platform::Object* sender);
  static constexpr double sameClickWindow = 0.3;

  // Playback from outside the panel (the status item's middle click, the menu, commands to
  // the running program), reachable by message name: "togglePlay:", "goLeft:", "goRight:".
  // They go to the panel's controller, which owns playback, whether the panel is shown or not.
  void togglePlay(platform::Object* sender);
  void goLeft(platform::Object* sender);
  void goRight(platform::Object* sender);
  // "showPlayer:": the menu's "Show PLAYER", as a click on the panel's artwork.
  void showPlayer(platform::Object* sender);

  // "selectPlayer:": a player's entry of the menu, whose choice's argument names it.
  void selectPlayer(platform::Object* sender);

  // The status item's menu entries, where it has a menu: the players there are by their own
  // names, the followed one checked; then "Show PLAYER" (PLAYER the followed player's own
  // name), there only while the player says its window can be brought forward. Read again
  // with each update notification.
  void updatePlayerEntry();

  // The wheel on the status item, a notch at a time ("raiseVolume:", "lowerVolume:"): the
  // player's volume up or down by volumeStep percent, from what the player says it is now;
  // nothing while it names no volume.
  void raiseVolume(platform::Object* sender);
  void lowerVolume(platform::Object* sender);
  static constexpr int volumeStep = 5;

  // What the status item's text was made of at its last redraw (other bars' tool tip and
  // class); stale while the item shows its icon.
  const std::string& shownArtist() const { return lastArtist; }
  const std::string& shownTitle() const { return lastTitle; }
  PlayerState shownState() const { return lastState; }
  // The text itself, as set at that redraw.
  const std::string& shownText() const { return lastText; }

  // --text-format and --max-length, given before the launch. With a template the text is made
  // from it whenever the player gives a title or an artist; the length cuts either text.
  struct TitleFormat {
    std::optional<TextTemplate> text;
    std::optional<std::size_t> maxLength;
  };
  void setTitleFormat(TitleFormat format) { titleFormat = std::move(format); }

  // For the program's own tests and diagnostics.
  const std::shared_ptr<platform::ui::StatusItem>& statusItemForTesting() const {
    return statusItem;
  }
  const std::shared_ptr<platform::ui::Popover>& popoverForTesting() const { return popover; }
  const std::shared_ptr<platform::ui::View>& hiddenViewForTesting() const { return hiddenView; }
  const EventMonitor* eventMonitorForTesting() const { return eventMonitor.get(); }
  const std::shared_ptr<platform::Timer>& timerForTesting() const { return timer; }
  double initialWidthForTesting() const { return initialWidth; }
  const std::string& lastTitleForTesting() const { return lastTitle; }
  const std::string& lastArtistForTesting() const { return lastArtist; }
  PlayerState lastStateForTesting() const { return lastState; }

  // Mask of the presses that close the popover: left and right button down.
  static constexpr platform::ui::EventMask outsidePressMask =
      platform::ui::EventMaskLeftMouseDown | platform::ui::EventMaskRightMouseDown;

 private:
  ViewController* panelController() const;

  Clock clock;
  // When a press elsewhere last closed the popover.
  std::optional<double> closedByPressElsewhere;

  std::unique_ptr<EventMonitor> eventMonitor;
  const std::shared_ptr<platform::ui::StatusItem> statusItem;
  const std::shared_ptr<platform::ui::Popover> popover;
  std::shared_ptr<platform::Timer> timer;
  std::string lastTitle;
  std::string lastArtist;
  PlayerState lastState = PlayerState::playing;
  double initialWidth = 0.0;
  const std::shared_ptr<platform::Image> icon;
  const std::shared_ptr<platform::ui::View> hiddenView;

  // --text-format and --max-length (FormattedTitle.cpp).
  void updateFormattedTitle(PlayerState state, const std::shared_ptr<Track>& track,
                            const std::optional<std::string>& artist);
  std::string fitted(std::string text) const;
  TitleFormat titleFormat;
  std::string lastText;
};
