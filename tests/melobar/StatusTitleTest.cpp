// The status item's title: the redraw rule and its cache, the icon path, the anchor geometry.

#include <memory>
#include <optional>
#include <string>

#include "ContentChangeCounter.h"
#include "ProgramTest.h"
#include "platform/Image.h"
#include "shell/AppDelegate.h"

using platform::ui::makeRect;

namespace {

class StatusTitleTest : public ProgramTest {
 protected:
  StatusTitleTest() { button().setPeer(std::make_unique<ContentChangeCounter>(contentChanges)); }
  platform::ui::StatusBarButton& button() { return *delegate.statusItemForTesting()->button(); }
  std::optional<std::string> shownTitle() { return delegate.statusItemForTesting()->title(); }
  bool showsIcon() { return button().image() != nullptr && button().image() == icon; }

  AppDelegate delegate;
  const std::shared_ptr<platform::Image> icon = platform::Image::named("StatusBarButtonImage");
  int contentChanges = 0;
};

TEST_F(StatusTitleTest, TheIconResourceIsThere) {
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width(), 18);
  ASSERT_NE(icon->highResolution(), nullptr);
  EXPECT_EQ(icon->highResolution()->width(), 36);
}

struct FirstRedraw {
  const char* name;
  std::optional<std::string> artist;
  std::optional<std::string> title;
  PlayerState state;
  std::optional<std::string> expectedTitle;  // none: the item shows no text
  bool expectIcon;
  bool expectTitleQueried;
};

class FirstRedrawTest : public StatusTitleTest,
                        public ::testing::WithParamInterface<FirstRedraw> {};

// What the first updateTitle of a new delegate (cache "", "", playing) puts up.
TEST_P(FirstRedrawTest, ShowsWhatThePlayerReports) {
  const FirstRedraw& row = GetParam();
  playerShows(row.artist, row.title, row.state);
  delegate.updateTitle();

  EXPECT_EQ(shownTitle(), row.expectedTitle);
  EXPECT_EQ(showsIcon(), row.expectIcon);
  if (!row.expectIcon) {
    EXPECT_EQ(button().image(), nullptr);
  }
  EXPECT_EQ(countOf(titleCommand), row.expectTitleQueried ? 1 : 0);
  EXPECT_EQ(player->playerCommands().front(), stateCommand) << "state first, then the artist";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirstRedrawTest,
    ::testing::Values(
        FirstRedraw{"ArtistAndTitle", "A", "B", PlayerState::playing, "A - B ", false, true},
        FirstRedraw{"PausedShowsTheSameText", "A", "B", PlayerState::paused, "A - B ", false, true},
        // Nothing differs from the cache, so nothing is drawn and the item stays empty.
        FirstRedraw{"EmptyTextsWhilePlaying", "", "", PlayerState::playing, std::nullopt, false,
                    true},
        FirstRedraw{"EmptyTextsWhilePaused", "", "", PlayerState::paused, " -  ", false, true},
        FirstRedraw{"NoArtistShowsTheIcon", std::nullopt, "B", PlayerState::playing, std::nullopt,
                    true, false},
        FirstRedraw{"NoTitleChangesNothing", "A", std::nullopt, PlayerState::playing, std::nullopt,
                    false, true}),
    [](const auto& row) { return row.param.name; });

TEST_F(StatusTitleTest, RedrawsOnlyWhenArtistTitleOrStateDiffer) {
  playerShows("A", "B", PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(delegate.lastTitleForTesting(), "B");
  EXPECT_EQ(delegate.lastArtistForTesting(), "A");
  EXPECT_EQ(delegate.lastStateForTesting(), PlayerState::playing);
  const int afterFirst = contentChanges;
  EXPECT_GT(afterFirst, 0);

  delegate.updateTitle();
  EXPECT_EQ(contentChanges, afterFirst) << "the same three values: neither title nor image set";

  playerShows("A", "B", PlayerState::paused);
  delegate.updateTitle();
  // The delegate sets the title again; the button, told the text it shows, tells the bar nothing.
  EXPECT_EQ(contentChanges, afterFirst) << "the same text again reached the bar";
  EXPECT_EQ(shownTitle(), "A - B ");
  EXPECT_EQ(delegate.lastStateForTesting(), PlayerState::paused);

  const int afterState = contentChanges;
  playerShows("A", std::nullopt, PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(contentChanges, afterState) << "no title: nothing changes";
  EXPECT_EQ(delegate.lastStateForTesting(), PlayerState::paused);

  playerShows("A", "C", PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "A - C ") << "a change of title alone redraws";

  playerShows("D", "C", PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "D - C ") << "a change of artist alone redraws";
  EXPECT_EQ(delegate.lastArtistForTesting(), "D");
}

// Without the reset the icon would stay up while the same track plays on.
TEST_F(StatusTitleTest, TheIconPathForgetsWhatWasShownSoTheSameTrackComesBack) {
  playerShows("A", "B", PlayerState::paused);
  delegate.updateTitle();
  ASSERT_EQ(delegate.lastStateForTesting(), PlayerState::paused);

  playerShows(std::nullopt, std::nullopt, PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), std::nullopt);
  EXPECT_TRUE(showsIcon());
  EXPECT_EQ(delegate.lastTitleForTesting(), "");
  EXPECT_EQ(delegate.lastArtistForTesting(), "");
  EXPECT_EQ(delegate.lastStateForTesting(), PlayerState::playing);

  playerShows("A", "B", PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "A - B ");
  EXPECT_EQ(button().image(), nullptr);
}

// The headless metric: 8 points a code point plus 8 points of padding; the icon is 18 wide.
TEST_F(StatusTitleTest, LaunchMeasuresTheButtonAfterTheFirstRedraw) {
  playerShows("A", "B", PlayerState::playing);  // "A - B ": 6 code points, 56 points
  delegate.applicationDidFinishLaunching({});
  EXPECT_EQ(delegate.initialWidthForTesting(), 56.0);
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(28.0, 21.0, 1.0, 1.0));
  EXPECT_EQ(delegate.hiddenViewForTesting()->superview(), &button());
  EXPECT_EQ(button().action(), "togglePopover:");
}

TEST_F(StatusTitleTest, LaunchWithoutAPlayerMeasuresTheIcon) {
  player->setRunning(false);
  delegate.applicationDidFinishLaunching({});
  EXPECT_TRUE(showsIcon());
  EXPECT_EQ(delegate.initialWidthForTesting(), 18.0 + 8.0);
}

// updateHidden with the button 120 x 22 and initialWidth 40: the anchor at (100, 21).
TEST_F(StatusTitleTest, TheAnchorKeepsItsDistanceFromTheRightEdge) {
  playerShows("", "", PlayerState::paused);  // " -  ": 4 code points, 40 points
  delegate.applicationDidFinishLaunching({});
  ASSERT_EQ(delegate.initialWidthForTesting(), 40.0);
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(20.0, 21.0, 1.0, 1.0));

  playerShows("Artis", "Title", PlayerState::playing);  // 14 code points, 120 points
  post();
  ASSERT_EQ(platform::ui::rectWidth(button().bounds()), 120.0);
  EXPECT_EQ(delegate.hiddenViewForTesting()->frame(), makeRect(100.0, 21.0, 1.0, 1.0));
  EXPECT_EQ(delegate.initialWidthForTesting(), 40.0);
}

// The tool tip goes up with the text: the track, and the album under it when the player names
// one that isn't that same line; the icon takes it down again.
TEST_F(StatusTitleTest, TheToolTipIsTheTrackAndItsAlbum) {
  const struct {
    std::optional<std::string> album;
    std::string toolTip;
  } rows[] = {
      {"Low Tide", "Nora Vale - Harbour Lights\nLow Tide"},
      {std::nullopt, "Nora Vale - Harbour Lights"},
      {"", "Nora Vale - Harbour Lights"},
      {"Nora Vale - Harbour Lights", "Nora Vale - Harbour Lights"},
      {"Low\nTide", "Nora Vale - Harbour Lights\nLow Tide"},
  };
  for (const auto& row : rows) {
    answer("get album of current track", row.album);
    playerShows("Nora Vale", "Harbour Lights", PlayerState::playing);
    delegate.updateTitle();
    EXPECT_EQ(button().toolTip(), row.toolTip);
    playerShows(std::nullopt, std::nullopt, PlayerState::playing);
    delegate.updateTitle();
    EXPECT_EQ(button().toolTip(), "") << "the icon keeps a track's tool tip";
  }
}

}  // namespace
