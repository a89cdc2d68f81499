// The panel's buttons, slider and time label: play/pause, skip, seek, quit, and the right
// time's mode.

#include <memory>
#include <vector>

#include "PanelTest.h"

namespace {

// Presses the panel's controls against a scripted player and checks the commands that reach it,
// the texts shown and the application's state. A case sets the player's answers, opens the panel,
// then clicks a control by its identifier. Opening already queries the player, so cases that count
// commands clear the log after it. The last fixture runs the same controller with no outlets
// connected.
struct ToggleRow {
  const char* name;
  std::optional<std::string> stateAnswer;
  const char* expectedCommand;
};

class TogglePlayTest : public PanelTest, public ::testing::WithParamInterface<ToggleRow> {};

TEST_P(TogglePlayTest, WritesTheOtherState) {
  answer(stateCommand, GetParam().stateAnswer);
  open();
  player->clearLog();
  click("playPause");
  EXPECT_EQ(countOf(GetParam().expectedCommand), 1);
  // The opposite command must not be sent as well, so a toggle is one write and not a pair.
  EXPECT_EQ(countOf(std::string(GetParam().expectedCommand) == "play" ? "pause" : "play"), 0);
}

// A player that gives no state counts as not playing, so the button sends play.
INSTANTIATE_TEST_SUITE_P(States, TogglePlayTest,
                         ::testing::Values(ToggleRow{"Playing", "kPSP", "pause"},
                                           ToggleRow{"Paused", "kPSp", "play"},
                                           ToggleRow{"NoAnswer", std::nullopt, "play"}),
                         [](const auto& row) { return row.param.name; });

// The write posts the update notification; the refresh inside it reads the state back.
TEST_F(PanelTest, PausingShowsThePlaySignOnceThePlayerReportsPaused) {
  player->answerText(stateCommand, "kPSP");
  // The scripted player doesn't change state by itself. The observer switches its answer when
  // pause arrives, so the refresh that follows reads paused; without it the pause sign would stay.
  player->setObserver([this](const std::string& command) {
    if (command == "pause") {
      player->answerText(stateCommand, "kPSp");
    }
  });
  open();
  ASSERT_EQ(button("playPause").title(), ViewController::pauseGlyph);
  click("playPause");
  EXPECT_EQ(button("playPause").title(), ViewController::playGlyph);
  player->setObserver({});
}

TEST_F(PanelTest, ThePreviousAndNextButtonsSkipEvenWhileTransparent) {
  open();
  ASSERT_EQ(button("previous").alphaValue(), 0.0);
  player->clearLog();
  click("previous");
  click("next");
  EXPECT_EQ(countOf("play (previous track)"), 1);
  EXPECT_EQ(countOf("play (next track)"), 1);
  // The skip comes first in the log, ahead of any queries from a refresh.
  EXPECT_EQ(player->playerCommands().front(), "play (previous track)");
}

// A track that records the fractions written to it, in place of the player's.
class SeekRecordingTrack : public Track {
 public:
  // Overriding the write keeps the seek from the player, so the command log shows only what else
  // the action causes.
  void setPositionPercentage(double fraction) override { fractions.push_back(fraction); }
  std::vector<double> fractions;
};

TEST_F(PanelTest, TheSliderSeeksToItsValueOverAHundred) {
  auto track = std::make_shared<SeekRecordingTrack>();
  Audrix::setCurrentTrack(track);
  open();
  player->clearLog();
  slider().userSetValue(37.0);
  // The value comes from the panel's slider, whichever control sent the action.
  platform::ui::Slider elsewhere;
  // Had the action read its sender, the second fraction would be 0.80 instead of 37 / 100 = 0.37.
  elsewhere.setDoubleValue(80.0);
  EXPECT_TRUE(controller->performAction("positionSliderAction:", &elsewhere));
  // Puts an ordinary track back before the assertions, since a failing ASSERT returns at once and
  // would leave the recording track current.
  Audrix::setCurrentTrack(std::make_shared<Track>());
  // One write comes from moving the slider, the other from the action performed directly.
  ASSERT_EQ(track->fractions.size(), 2u);
  EXPECT_DOUBLE_EQ(track->fractions[0], 0.37);
  EXPECT_DOUBLE_EQ(track->fractions[1], 0.37) << "read from the outlet, not the sender";
  EXPECT_TRUE(player->playerCommands().empty()) << "a seek refreshes nothing";
}

class RecordingDelegate : public platform::ui::ApplicationDelegate {
 public:
  void applicationDidFinishLaunching(const platform::Notification&) override {}
  void applicationWillTerminate(const platform::Notification&) override { ++terminations; }
  int terminations = 0;
};

TEST_F(PanelTest, QuitTerminatesTheApplication) {
  RecordingDelegate delegate;
  platform::ui::Application::shared().setDelegate(&delegate);
  open();
  click("quit");
  EXPECT_EQ(delegate.terminations, 1);
  EXPECT_TRUE(platform::ui::Application::shared().isTerminating());
  EXPECT_TRUE(platform::RunLoop::main().isStopped());
}

TEST_F(PanelTest, TheRightTimeKeepsItsModeWhileThePanelIsClosed) {
  // The position is in seconds and the duration in milliseconds: 200000 is 200 s, shown as 03:20.
  // The remainder is 200 - 50.4 = 149.6 s, cut to 149, hence -02:29; cutting the position to 50
  // first would give -02:30.
  player->answerText(positionCommand, "50.4");
  player->answerText(durationCommand, "200000");
  open();
  EXPECT_EQ(label("rightTime").stringValue(), "03:20");
  click("rightTime");
  EXPECT_FALSE(controller->rightTimeIsDurationForTesting());
  EXPECT_EQ(label("rightTime").stringValue(), "-02:29");
  close();
  // The same controller is shown again, so the mode has to outlive the closing.
  open();
  EXPECT_EQ(label("rightTime").stringValue(), "-02:29");
}

}  // namespace

namespace {

// An interface that connects no outlet leaves the controller working on nothing.
class UnconnectedPanelTest : public ProgramTest {
 protected:
  const std::shared_ptr<ViewController> controller =
      std::make_shared<ViewController>("NoSuchInterface", nullptr);
  platform::ui::Popover popover;
};

TEST_F(UnconnectedPanelTest, RefreshesAndActionsGoOnWithoutOutlets) {
  playerShows("A", "B", PlayerState::playing);
  // Gives the refresh an artwork address to handle even though no image view is there to take the
  // picture.
  player->answerText(artworkCommand, "http://127.0.0.1:9/cover.png");
  popover.setContentViewController(controller);
  popover.showRelativeToRect(platform::ui::makeRect(0, 0, 1, 1), nullptr,
                             platform::ui::RectEdge::MinY);
  // Long enough for the shown panel's 0.8 s timer to fire once, so a timed refresh is covered
  // besides the one at opening.
  loop->advance(0.8);
  for (const char* action : {"positionSliderAction:", "toggleRightTime:", "togglePlay:"}) {
    EXPECT_TRUE(controller->performAction(action, nullptr)) << action;
  }
  // The toggle still reached the player: it reports playing, so the command is pause.
  EXPECT_EQ(countOf("pause"), 1);
  EXPECT_EQ(controller->defaultImageForTesting(), nullptr);
  popover.performClose(nullptr);
}

}  // namespace
