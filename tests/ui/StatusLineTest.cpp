#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/Image.h"
#include "platform/headless/Driver.h"
#include "platform/ui/StatusBar.h"

using namespace platform::ui;
using platform::Image;
using platform::headless::Driver;

namespace {

std::shared_ptr<Image> namedIcon() {
  auto image = std::make_shared<Image>(1, 1, std::vector<std::uint8_t>(4));
  image->setName("StatusBarButtonImage");
  return image;
}

class StatusLineTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  }
  // The lines printed since the last call.
  std::vector<std::string> takeLines() {
    Driver::runPending();
    std::vector<std::string> lines;
    std::string text = statusLines.str();
    statusLines.str("");
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
  using Lines = std::vector<std::string>;
  std::shared_ptr<StatusItem> item;
};

struct EscapeCase {
  const char* name;
  std::string title;
  std::string json;
};

class StatusLineEscapeTest : public StatusLineTest,
                             public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(StatusLineEscapeTest, TitleIsOneValidJsonString) {
  item->setTitle(GetParam().title);
  EXPECT_EQ(takeLines(), Lines{"{\"title\":" + GetParam().json + ",\"image\":null}"});
}

INSTANTIATE_TEST_SUITE_P(
    Titles, StatusLineEscapeTest,
    ::testing::Values(
        EscapeCase{"Plain", "Artist - Title ", R"("Artist - Title ")"},
        EscapeCase{"Quotes", "The \"Best\" - B ", R"("The \"Best\" - B ")"},
        EscapeCase{"Backslash", "AC\\DC - T ", R"("AC\\DC - T ")"},
        EscapeCase{"LineBreaks", "A\nB\r\tC ", R"("A\nB\r\tC ")"},
        EscapeCase{"OtherControls", std::string("a\x01\x1f", 3) + std::string(1, '\0') + "b",
                   R"("a\u0001\u001F\u0000b")"},
        EscapeCase{"Utf8PassesThrough", "Björk - Jóga ▶︎ \xF0\x9F\x80\xA2",
                   "\"Björk - Jóga ▶︎ \xF0\x9F\x80\xA2\""},
        EscapeCase{"MarkupIsText", "<b>A</b> - B ", R"("<b>A</b> - B ")"},
        // Bytes that are no UTF-8 would make the line unreadable: each becomes U+FFFD.
        EscapeCase{"BrokenUtf8", "a\xC3(\xFF\xED\xA0\x80z",
                   R"("a\uFFFD(\uFFFD\uFFFD\uFFFD\uFFFDz")"},
        EscapeCase{"Overlong", "\xC0\xAF", R"("\uFFFD\uFFFD")"},
        EscapeCase{"TruncatedAtEnd", "ab\xE2\x96", R"("ab\uFFFD\uFFFD")"},
        // Where many viewers break lines: escaped, the line stays one line.
        EscapeCase{"LineSeparators", "a\u2028b\u0085 ", R"("a\u2028b\u0085 ")"}),
    [](const auto& row) { return row.param.name; });

TEST_F(StatusLineTest, OneLinePerVisibleChangeNotPerCall) {
  EXPECT_EQ(takeLines(), Lines{});  // an empty item shows nothing new

  item->setTitle("A - B ");
  EXPECT_EQ(takeLines(), Lines{R"({"title":"A - B ","image":null})"});

  // The same again, and a change that is undone before the loop runs: nothing visible.
  item->setTitle("A - B ");
  item->setTitle("C - D ");
  item->setTitle("A - B ");
  EXPECT_EQ(takeLines(), Lines{});

  // The icon path of a redraw is two calls; it shows once.
  item->setTitle(std::nullopt);
  item->button()->setImage(namedIcon());
  EXPECT_EQ(takeLines(), Lines{R"({"title":null,"image":"StatusBarButtonImage"})"});
  item->setTitle(std::nullopt);
  item->button()->setImage(namedIcon());  // another image object, the same picture name
  EXPECT_EQ(takeLines(), Lines{});

  item->setTitle("A - B ");
  item->button()->setImage(nullptr);
  item->setTitle("A - B ");  // a state-only redraw sets the same text again
  EXPECT_EQ(takeLines(), Lines{R"({"title":"A - B ","image":null})"});
  // An empty title is no title.
  item->setTitle("");
  EXPECT_EQ(takeLines(), Lines{R"({"title":null,"image":null})"});
}

TEST_F(StatusLineTest, PendingLineIsWrittenWhenTheItemGoesAndNothingAfterTheBackendGoes) {
  item->setTitle("Last - Words ");
  item.reset();
  EXPECT_EQ(statusLines.str(), "{\"title\":\"Last - Words \",\"image\":null}\n");

  auto later = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
  later->setTitle("X - Y ");
  Driver::runPending();
  EXPECT_EQ(statusLines.str(), "{\"title\":\"Last - Words \",\"image\":null}\n");
}

// The tool tip and class come from what the program says the text was made of; details that
// make another text belong to another redraw and are left out.
TEST_F(StatusLineTest, WaybarTakesOnlyTheDetailsThatComposeTheText) {
  std::optional<platform::headless::NowPlaying> details;
  platform::headless::StatusOutput output;
  output.stream = &statusLines;
  output.format = platform::headless::StatusFormat::Waybar;
  output.nowPlaying = [&details] { return details; };
  installUiBackend(std::make_unique<platform::headless::HeadlessBackend>(std::move(output)));
  auto waybarItem = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  // As the program redraws: the text (unchanged text tells the button nothing), then the layer.
  auto redraw = [&waybarItem](const std::string& text) {
    waybarItem->setTitle(text);
    waybarItem->button()->updateLayer();
  };

  details = platform::headless::NowPlaying{"A", "B", true};
  redraw("A - B ");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"A - B ","tooltip":"A\nB","class":"playing","alt":"playing"})"});
  details->playing = false;
  redraw("A - B ");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"A - B ","tooltip":"A\nB","class":"paused","alt":"paused"})"});
  details = platform::headless::NowPlaying{"A - B", "", true};  // another text: " - " inside
  redraw("A - B ");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"A - B ","tooltip":"A - B ","class":"none","alt":"none"})"});
  waybarItem->setTitle(std::nullopt);
  waybarItem->button()->setImage(namedIcon());
  EXPECT_EQ(takeLines(),
            Lines{"{\"text\":\"\u266A\",\"tooltip\":\"\",\"class\":\"none\",\"alt\":\"none\"}"});
}

// A --text-format text: the details that made it are the ones the program names with it; a
// track with no artist has a tool tip of its title alone.
TEST_F(StatusLineTest, WaybarTakesTheDetailsOfATemplatesText) {
  std::optional<platform::headless::NowPlaying> details;
  platform::headless::StatusOutput output;
  output.stream = &statusLines;
  output.format = platform::headless::StatusFormat::Waybar;
  output.nowPlaying = [&details] { return details; };
  installUiBackend(std::make_unique<platform::headless::HeadlessBackend>(std::move(output)));
  auto waybarItem = StatusBar::system().statusItemWithLength(VariableStatusItemLength);

  details = platform::headless::NowPlaying{"A", "B", false, "B by A"};
  waybarItem->setTitle("B by A");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"B by A","tooltip":"A\nB","class":"paused","alt":"paused"})"});
  details = platform::headless::NowPlaying{"", "Radio", true, "Radio"};
  waybarItem->setTitle("Radio");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"Radio","tooltip":"Radio","class":"playing","alt":"playing"})"});
  details = platform::headless::NowPlaying{"A", "B", true, "B by A"};  // another redraw's
  waybarItem->setTitle("A - B ");
  EXPECT_EQ(takeLines(),
            Lines{R"({"text":"A - B ","tooltip":"A - B ","class":"none","alt":"none"})"});
}

struct TextCase {
  const char* name;
  std::string title;
  std::string line;
};

class StatusLineTextTest : public StatusLineTest, public ::testing::WithParamInterface<TextCase> {};

// One line per line printed: a line feed or carriage return of the player's becomes a space.
TEST_P(StatusLineTextTest, TheTitleOnOneLine) {
  platform::headless::StatusOutput output;
  output.stream = &statusLines;
  output.format = platform::headless::StatusFormat::Text;
  installUiBackend(std::make_unique<platform::headless::HeadlessBackend>(std::move(output)));
  auto textItem = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  textItem->setTitle(GetParam().title);
  EXPECT_EQ(takeLines(), Lines{GetParam().line});
}

INSTANTIATE_TEST_SUITE_P(Titles, StatusLineTextTest,
                         ::testing::Values(TextCase{"Plain", "A - B ", "A - B "},
                                           TextCase{"LineFeed", "A - B\nC ", "A - B C "},
                                           TextCase{"CarriageReturn", "A\r - B ", "A  - B "},
                                           TextCase{"Both", "A - \r\nB\t ", "A -   B\t "}),
                         [](const auto& row) { return row.param.name; });

}  // namespace
