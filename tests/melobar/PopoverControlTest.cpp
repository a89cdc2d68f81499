// Opening and closing the panel: through the status item's button, through presses in other
// applications, and at termination; the global monitor runs exactly while the panel is shown.

#include <memory>

#include "ProgramTest.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Event.h"
#include "platform/ui/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/RemoteCommands.h"

using platform::headless::Driver;
using platform::ui::EventType;
using platform::ui::makeRect;

namespace {

class PopoverControlTest : public ProgramTest {
 protected:
  // The player's answers are set before the launch, so the first title the delegate draws is
  // already the one whose width the tests expect.
  PopoverControlTest() {
    playerShows("ABC", "CD", PlayerState::playing);  // "ABC - CD ": 9 code points, 80 points
    platform::ui::Application::shared().setDelegate(&delegate);
    delegate.applicationDidFinishLaunching({});
  }

  platform::ui::StatusBarButton& button() { return *delegate.statusItemForTesting()->button(); }
  platform::ui::Popover& popover() { return *delegate.popoverForTesting(); }
  // Checks the delegate's own monitor and the toolkit's global count together; exactly 1 also
  // catches a second monitor left registered by repeated openings.
  bool monitorRunning() {
    return delegate.eventMonitorForTesting()->isRunning() &&
           platform::ui::Event::globalMonitorCount() == 1;
  }
  // Not the negation of monitorRunning(): if the flag and the count disagree, both helpers return
  // false, so tests must assert the one they expect.
  bool monitorStopped() {
    return !delegate.eventMonitorForTesting()->isRunning() &&
           platform::ui::Event::globalMonitorCount() == 0;
  }
  // A failed ASSERT here returns from this helper only; the calling test carries on, which is why
  // some tests check isShown() again before going further.
  void clickStatusItem() { ASSERT_TRUE(Driver::click(button())); }

  AppDelegate delegate;
};

TEST_F(PopoverControlTest, AClickOpensThePanelUnderTheButtonAndASecondClosesIt) {
  EXPECT_TRUE(monitorStopped());
  clickStatusItem();
  ASSERT_TRUE(popover().isShown());
  EXPECT_TRUE(monitorRunning());
  // The width is measured at the opening, and the anchor sits at its middle: 80 / 2 = 40. The
  // popover is positioned against that one-point anchor view, not the button itself.
  EXPECT_EQ(delegate.initialWidthForTesting(), 80.0);
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(40.0, 21.0, 1.0, 1.0));
  EXPECT_EQ(popover().positioningView(), delegate.hiddenViewForTesting().get());
  EXPECT_EQ(popover().positioningRect(), makeRect(0.0, 0.0, 1.0, 1.0));
  EXPECT_EQ(popover().preferredEdge(), platform::ui::RectEdge::MinY);

  clickStatusItem();
  EXPECT_FALSE(popover().isShown());
  EXPECT_TRUE(monitorStopped());

  // A third click shows that closing leaves nothing behind that would block the next opening or
  // keep the monitor from starting again.
  clickStatusItem();
  EXPECT_TRUE(popover().isShown());
  EXPECT_TRUE(monitorRunning());
}

// The anchor lies inside the button, at its bottom edge; a press there is the button's too.
TEST_F(PopoverControlTest, APressOnTheAnchorStillTogglesThePanel) {
  ASSERT_TRUE(Driver::click(*delegate.hiddenViewForTesting()));
  EXPECT_TRUE(popover().isShown());
  ASSERT_TRUE(Driver::click(*delegate.hiddenViewForTesting()));
  EXPECT_FALSE(popover().isShown());
}

TEST_F(PopoverControlTest, ThePanelCameFromItsInterfaceAndShowsTheTrack) {
  clickStatusItem();
  const auto& controller = popover().contentViewController();
  ASSERT_NE(controller, nullptr);
  platform::ui::View& root = *controller->view();
  EXPECT_EQ(root.frame().size, (platform::ui::Size{300.0, 420.0}));
  auto* artist = dynamic_cast<platform::ui::TextField*>(Driver::findView(root, "artist"));
  ASSERT_NE(artist, nullptr);
  // "ABC" is the artist set in the fixture's constructor, so the text has come from the player
  // through the controller to the label.
  EXPECT_EQ(artist->stringValue(), "ABC");
}

TEST_F(PopoverControlTest, TheActionsAreReachedByName) {
  auto& application = platform::ui::Application::shared();
  // With a null target the action has to find its own receiver; the true result shows that one
  // took it.
  EXPECT_TRUE(application.sendAction("showPopover:", nullptr, nullptr));
  EXPECT_TRUE(popover().isShown());
  EXPECT_TRUE(application.sendAction("closePopover:", nullptr, nullptr));
  EXPECT_FALSE(popover().isShown());
  EXPECT_TRUE(application.sendAction("togglePopover:", nullptr, nullptr));
  EXPECT_TRUE(popover().isShown());
  EXPECT_TRUE(monitorRunning());
}

// Playback from outside the panel (the status item's middle click, commands to the running
// program) is sent with no target: it reaches the delegate, which hands it to the panel's
// controller, shown or not.
struct OutsidePlayback {
  // Names the test instance, so it may hold only letters and digits and must be unique among the
  // rows.
  const char* name;
  const char* action;
  // The player's answer to the state query: kPSP is playing and kPSp is paused, differing only in
  // the case of the last letter.
  const char* state;
  const char* expectedCommand;
};

class OutsidePlaybackTest : public PopoverControlTest,
                            public ::testing::WithParamInterface<OutsidePlayback> {};

TEST_P(OutsidePlaybackTest, ReachesThePanelsControllerThroughTheDelegate) {
  // Replaces the playing state set by the constructor, so that a row can start from a paused
  // player.
  player->answerText(stateCommand, GetParam().state);
  // Both passes share one fixture: the first runs with the panel closed, then a single click opens
  // it for the second.
  for (bool shown : {false, true}) {
    if (shown) {
      clickStatusItem();
    }
    // Cleared after the click, so that neither the opening nor the first pass adds to the count;
    // without it the second pass would find the command of the first as well.
    player->clearLog();
    EXPECT_TRUE(
        platform::ui::Application::shared().sendAction(GetParam().action, nullptr, nullptr));
    EXPECT_EQ(countOf(GetParam().expectedCommand), 1) << (shown ? "shown" : "closed");
    EXPECT_EQ(popover().isShown(), shown) << "playback opens or closes nothing";
  }
}

// The two togglePlay: rows differ only in the state the player reports, and the command sent
// follows from it: pause when playing, play when paused.
INSTANTIATE_TEST_SUITE_P(
    Actions, OutsidePlaybackTest,
    ::testing::Values(OutsidePlayback{"PauseWhilePlaying", "togglePlay:", "kPSP", "pause"},
                      OutsidePlayback{"PlayWhilePaused", "togglePlay:", "kPSp", "play"},
                      OutsidePlayback{"Next", "goRight:", "kPSP", "play (next track)"},
                      OutsidePlayback{"Previous", "goLeft:", "kPSP", "play (previous track)"}),
    [](const auto& row) { return row.param.name; });

// The toolkit's raw mask for left and right button down.
static_assert(AppDelegate::outsidePressMask == 0x0A);

struct OutsidePress {
  const char* name;
  EventType type;
  bool closes;
};

class OutsidePressTest : public PopoverControlTest,
                         public ::testing::WithParamInterface<OutsidePress> {};

TEST_P(OutsidePressTest, OnlyLeftAndRightPressesElsewhereClose) {
  clickStatusItem();
  Driver::sendToOtherApplication(GetParam().type, {500.0, 500.0});
  EXPECT_EQ(popover().isShown(), !GetParam().closes);
  // The helper is picked by the row because a closed panel must have its monitor fully stopped,
  // and an open one must have exactly one running.
  EXPECT_EQ(GetParam().closes ? monitorStopped() : monitorRunning(), true);
}

// The mask 0x0A is 2 + 8, bits 1 and 3, one for each closing row. The releases, the middle button
// and the key fall outside it and must leave the panel open.
INSTANTIATE_TEST_SUITE_P(
    Events, OutsidePressTest,
    ::testing::Values(OutsidePress{"LeftDown", EventType::LeftMouseDown, true},
                      OutsidePress{"RightDown", EventType::RightMouseDown, true},
                      OutsidePress{"MiddleDown", EventType::OtherMouseDown, false},
                      OutsidePress{"LeftUp", EventType::LeftMouseUp, false},
                      OutsidePress{"RightUp", EventType::RightMouseUp, false},
                      OutsidePress{"Key", EventType::KeyDown, false}),
    [](const auto& row) { return row.param.name; });

// The second click closes the panel and stops the monitor, so the later press must neither reopen
// the panel nor start the monitor again.
TEST_F(PopoverControlTest, AfterClosingAPressElsewhereDoesNothing) {
  clickStatusItem();
  clickStatusItem();
  Driver::sendToOtherApplication(EventType::LeftMouseDown);
  EXPECT_FALSE(popover().isShown());
  EXPECT_TRUE(monitorStopped());
}

// melobar --toggle-panel as the running program gets it (the command's perform, which the
// desktop backend runs when the bus brings it).
void togglePanelCommand() {
  // The command is found by name, so its place in the list doesn't matter. A missing one is
  // reported as a failure instead of passing silently as a command that did nothing.
  for (const auto& command : instanceCommands()) {
    if (command.name == "TogglePanel") {
      command.perform();
      return;
    }
  }
  ADD_FAILURE() << "no TogglePanel command";
}

TEST_F(PopoverControlTest, TogglePanelCommandsOpenAndClose) {
  togglePanelCommand();
  EXPECT_TRUE(popover().isShown());
  EXPECT_TRUE(monitorRunning());
  togglePanelCommand();
  EXPECT_FALSE(popover().isShown());
  EXPECT_TRUE(monitorStopped());
}

// A bar's module that runs melobar --toggle-panel on a click: the press closes the panel as a
// press elsewhere, and the module's command for that same press comes 13-24 ms later.
struct CommandAfterClose {
  const char* name;
  bool closedByPressElsewhere;  // else by a click on the item
  // Seconds on the manual clock between the closing and the command; no real time passes, so
  // values right beside the limit give steady results.
  double secondsLater;
  bool opens;
};

class CommandAfterCloseTest : public PopoverControlTest,
                              public ::testing::WithParamInterface<CommandAfterClose> {};

TEST_P(CommandAfterCloseTest, WithinTheSameClickWindowOfAPressElsewhereTheCommandIsThatClick) {
  clickStatusItem();
  ASSERT_TRUE(popover().isShown());
  // Both branches end with a closed panel; they differ in what closed it, and that decides whether
  // the next command is taken for the same click.
  if (GetParam().closedByPressElsewhere) {
    Driver::sendToOtherApplication(EventType::LeftMouseDown, {500.0, 10.0});
  } else {
    clickStatusItem();
  }
  ASSERT_FALSE(popover().isShown());
  loop->advance(GetParam().secondsLater);
  togglePanelCommand();
  EXPECT_EQ(popover().isShown(), GetParam().opens);
  EXPECT_EQ(GetParam().opens ? monitorRunning() : monitorStopped(), true);
}

// The window excludes its end: at 0.299 s the command is swallowed, at 0.3 s it opens the panel. A
// close by the item itself starts no window, so there a command opens the panel even after 13 ms.
INSTANTIATE_TEST_SUITE_P(Rows, CommandAfterCloseTest,
                         ::testing::Values(CommandAfterClose{"SameClick13ms", true, 0.013, false},
                                           CommandAfterClose{"SameClick24ms", true, 0.024, false},
                                           CommandAfterClose{"JustInside", true, 0.299, false},
                                           CommandAfterClose{"AtTheWindowsEnd", true, 0.3, true},
                                           CommandAfterClose{"ALaterClick", true, 1.0, true},
                                           CommandAfterClose{"ClosedByTheItemItself", false, 0.013,
                                                             true}),
                         [](const auto& row) { return row.param.name; });

TEST_F(PopoverControlTest, TheSameClickWindowIsOnceOnly) {
  // A press elsewhere closes; the module's command for it is swallowed; the next command, even
  // at once, opens (it is another click).
  clickStatusItem();
  Driver::sendToOtherApplication(EventType::LeftMouseDown, {500.0, 10.0});
  loop->advance(0.02);
  togglePanelCommand();
  ASSERT_FALSE(popover().isShown());
  // This second command comes 0.02 + 0.1 = 0.12 s after the press, still inside the 0.3 s window.
  // It opens the panel because the first command has used the window up.
  loop->advance(0.1);
  togglePanelCommand();
  EXPECT_TRUE(popover().isShown());
}

TEST_F(PopoverControlTest, WhileOpenAWiderTitleMovesTheAnchorButKeepsTheWidthOfTheOpening) {
  clickStatusItem();
  playerShows("ABCDEFGHI", "JKLM", PlayerState::playing);  // 17 code points, 144 points
  // New answers alone change nothing on screen; the notification makes the program ask the player
  // again and redraw the title.
  post();
  ASSERT_EQ(platform::ui::rectWidth(button().bounds()), 144.0);
  // The anchor keeps its distance from the right edge, half the width at the opening: 144 - 80 / 2
  // = 104. Centring it on the new width would give 72 and shift the open panel.
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(144.0 - 40.0, 21.0, 1.0, 1.0));
  EXPECT_EQ(delegate.initialWidthForTesting(), 80.0);

  // Closing and opening again takes the new width, so the anchor returns to the middle: 144 / 2 =
  // 72.
  clickStatusItem();
  clickStatusItem();
  EXPECT_EQ(delegate.initialWidthForTesting(), 144.0) << "measured again at the next opening";
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(72.0, 21.0, 1.0, 1.0));
}

TEST_F(PopoverControlTest, TerminationWhileOpenStopsTheMonitorWithoutClosing) {
  clickStatusItem();
  platform::ui::Application::shared().terminate(nullptr);
  // Here the monitor and the panel part ways: termination stops the monitor directly, not by way
  // of closing the popover, which therefore still reports itself shown.
  EXPECT_TRUE(monitorStopped());
  EXPECT_TRUE(popover().isShown());
}

}  // namespace
