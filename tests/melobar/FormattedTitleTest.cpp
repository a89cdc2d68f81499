// The status item's text under --text-format and --max-length: when the template is shown,
// what it asks of the player, and when the item is redrawn.

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "ContentChangeCounter.h"
#include "ProgramTest.h"
#include "platform/Image.h"
#include "shell/AppDelegate.h"

namespace {

constexpr const char* albumCommand = "get album of current track";
constexpr const char* nameCommand = "get followed player";

TextTemplate templateOf(const char* source) {
  return std::get<TextTemplate>(TextTemplate::parse(source));
}

class FormattedTitleTest : public ProgramTest {
 protected:
  FormattedTitleTest() { button().setPeer(std::make_unique<ContentChangeCounter>(contentChanges)); }
  platform::ui::StatusBarButton& button() { return *delegate.statusItemForTesting()->button(); }
  std::optional<std::string> shownTitle() { return delegate.statusItemForTesting()->title(); }
  bool showsIcon() { return button().image() != nullptr && button().image() == icon; }

  AppDelegate delegate;
  const std::shared_ptr<platform::Image> icon = platform::Image::named("StatusBarButtonImage");
  int contentChanges = 0;
};

struct ShownRow {
  const char* name;
  const char* source;
  std::optional<std::string> artist;
  std::optional<std::string> title;
  std::optional<std::string> expectedTitle;  // none: the icon
};

class TemplateShownTest : public FormattedTitleTest,
                          public ::testing::WithParamInterface<ShownRow> {};

TEST_P(TemplateShownTest, WhileThePlayerGivesATitleOrAnArtist) {
  const ShownRow& row = GetParam();
  delegate.setTitleFormat({templateOf(row.source), std::nullopt});
  playerShows(row.artist, row.title, PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), row.expectedTitle);
  EXPECT_EQ(showsIcon(), !row.expectedTitle);
  if (row.expectedTitle) {
    EXPECT_EQ(button().image(), nullptr);
    EXPECT_EQ(delegate.shownText(), *row.expectedTitle);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TemplateShownTest,
    ::testing::Values(
        ShownRow{"Both", "{title} by {artist}", "Nora Vale", "Harbour Lights",
                 "Harbour Lights by Nora Vale"},
        // A stream or a browser tab: a title and no artist, which the item's own text shows
        // as the icon.
        ShownRow{"TitleAlone", "{title} by {artist}", std::nullopt, "Radio Four", "Radio Four by "},
        ShownRow{"ArtistAlone", "{artist}: {title}", "Nora Vale", std::nullopt, "Nora Vale: "},
        ShownRow{"NoTrack", "{title} by {artist}", std::nullopt, std::nullopt, std::nullopt},
        // A text that comes out empty would leave nothing to click on.
        ShownRow{"EmptyText", "{album}", "Nora Vale", "Harbour Lights", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

// The state, the artist and the title first, as always; then only what the template names.
TEST_F(FormattedTitleTest, AsksOnlyForTheFieldsTheTemplateNames) {
  delegate.setTitleFormat({templateOf("{title}"), std::nullopt});
  playerShows("Nora Vale", "Harbour Lights", PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(player->playerCommands(),
            (std::vector<std::string>{stateCommand, artistCommand, titleCommand}));

  player->clearLog();
  delegate.setTitleFormat(
      {templateOf("{album}|{status}|{position}|{length}|{player}"), std::nullopt});
  player->answerText(albumCommand, "Low Tide");
  player->answerText(nameCommand, "mpv");
  player->answerText(positionCommand, "65.4");
  player->answerText(durationCommand, "3723000");
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "Low Tide|playing|01:05|1:02:03|mpv");
  for (const char* command : {albumCommand, nameCommand, positionCommand, durationCommand}) {
    EXPECT_EQ(countOf(command), 1) << command;
  }

  // No answers: empty fields; no length rather than 00:00 for a stream without one.
  player->answerNoText(albumCommand);
  player->answerNoText(nameCommand);
  player->answerNoText(durationCommand);
  player->answerText(stateCommand, "kPSp");
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "|paused|01:05||");
}

TEST_F(FormattedTitleTest, RedrawsWhenTheTextOrWhatItStandsForChanges) {
  delegate.setTitleFormat({templateOf("{title}"), std::nullopt});
  playerShows("A", "B", PlayerState::playing);
  delegate.updateTitle();
  const int first = contentChanges;
  ASSERT_GT(first, 0);
  delegate.updateTitle();
  EXPECT_EQ(contentChanges, first) << "nothing changed, yet the item was redrawn";

  // Not in the text, but in a bar's tool tip and class: taken in, so those follow.
  playerShows("C", "B", PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "B");
  EXPECT_EQ(delegate.shownArtist(), "C");
  EXPECT_EQ(delegate.shownState(), PlayerState::paused);

  // After the icon the same track comes back.
  playerShows(std::nullopt, std::nullopt, PlayerState::paused);
  delegate.updateTitle();
  EXPECT_TRUE(showsIcon());
  playerShows("C", "B", PlayerState::paused);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "B");
  EXPECT_EQ(button().image(), nullptr);
}

// --max-length alone keeps the item's own rules and cuts its text.
TEST_F(FormattedTitleTest, MaxLengthCutsEitherText) {
  delegate.setTitleFormat({std::nullopt, 8});
  playerShows("Nora Vale", "Harbour Lights", PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "Nora Va\u2026");
  EXPECT_EQ(delegate.shownText(), "Nora Va\u2026");
  playerShows(std::nullopt, "Harbour Lights", PlayerState::playing);
  delegate.updateTitle();
  EXPECT_TRUE(showsIcon()) << "no artist: the icon, as without the option";

  delegate.setTitleFormat({templateOf("\u266A {title}"), 5});
  playerShows("Nora Vale", "Harbour Lights", PlayerState::playing);
  delegate.updateTitle();
  EXPECT_EQ(shownTitle(), "\u266A Ha\u2026");
}

}  // namespace
