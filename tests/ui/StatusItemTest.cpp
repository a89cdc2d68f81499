/*
 * Tests the width of a status item's button and the place of its window in the bar. Title and
 * image set the width of a variable-length item, the window takes the button's size, and the bar
 * lines the windows up leftwards from the right edge of a 1920-point screen. A change in one
 * item's width therefore moves the items to its left.
 */
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/Image.h"
#include "platform/ui/StatusBar.h"

using namespace platform::ui;
using platform::Image;
using platform::headless::HeadlessBackend;

namespace {

// A square picture with four zero bytes per pixel. Its size in points is pixels divided by scale,
// so 36 pixels at scale 2 count as 18.
std::shared_ptr<Image> icon(int pixels, double scale) {
  auto image = std::make_shared<Image>(
      pixels, pixels, std::vector<std::uint8_t>(static_cast<std::size_t>(pixels * pixels * 4)),
      scale);
  image->setName("StatusBarButtonImage");
  return image;
}

struct WidthCase {
  const char* name;
  std::string title;
  int iconPixels;  // 0: no image
  double iconScale;
  // Eight points per code point, plus the image's width in points, plus 8 once there is any
  // content: "AB" with a 16-point icon gives 16 + 16 + 8 = 40.
  double width;
};

class StatusItemWidthTest : public UiTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(StatusItemWidthTest, ButtonWidthFollowsContentByTheTextMetric) {
  const WidthCase& c = GetParam();
  auto item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  item->setTitle(c.title);
  if (c.iconPixels > 0) {
    item->button()->setImage(icon(c.iconPixels, c.iconScale));
  }
  EXPECT_DOUBLE_EQ(item->button()->bounds().size.width, c.width);
  EXPECT_DOUBLE_EQ(item->button()->bounds().size.height, HeadlessBackend::BarThickness);
  EXPECT_EQ(item->window().frame().size, item->button()->frame().size);
}

// The last argument turns each row's name into part of the test's name, so names must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Metric, StatusItemWidthTest,
    ::testing::Values(WidthCase{"Empty", "", 0, 1.0, 0.0},
                      WidthCase{"ArtistTitle", "A - B ", 0, 1.0, 6 * 8.0 + 8.0},
                      // Code points, not bytes: "é" is two bytes, the note glyph four.
                      WidthCase{"Accented", "Beyoncé", 0, 1.0, 7 * 8.0 + 8.0},
                      WidthCase{"Astral", "\xF0\x9F\x80\xA2\xF0\x9F\x80\xA2", 0, 1.0,
                                2 * 8.0 + 8.0},
                      WidthCase{"IconOnly", "", 16, 1.0, 16.0 + 8.0},
                      // A 2x picture counts in points.
                      WidthCase{"RetinaIcon", "", 36, 2.0, 18.0 + 8.0},
                      WidthCase{"TitleAndIcon", "AB", 16, 1.0, 16.0 + 16.0 + 8.0}),
    [](const auto& row) { return row.param.name; });

using StatusItemTest = UiTest;

TEST_F(StatusItemTest, TitleSetsTheButtonAndNoneClearsIt) {
  auto item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  EXPECT_EQ(item->title(), std::nullopt);

  item->setTitle("Artist - Title ");
  EXPECT_EQ(item->button()->title(), "Artist - Title ");
  EXPECT_EQ(item->title(), "Artist - Title ");
  const double textWidth = item->button()->bounds().size.width;

  item->setTitle(std::nullopt);
  EXPECT_EQ(item->button()->title(), "");
  EXPECT_EQ(item->title(), std::nullopt);
  // With neither title nor image the 8 points of padding go as well.
  EXPECT_DOUBLE_EQ(item->button()->bounds().size.width, 0.0);

  // Growing again after shrinking: the width is recomputed, not kept at its largest.
  item->setTitle("Artist - Title ");
  EXPECT_DOUBLE_EQ(item->button()->bounds().size.width, textWidth);
}

// The item made first sits rightmost. Titling it after the second exists must still shift the
// second, to 1920 - 24 - 30 = 1866.
TEST_F(StatusItemTest, ItemsAreLaidOutFromTheRightEdgeOfTheScreen) {
  auto first = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  auto second = StatusBar::system().statusItemWithLength(30.0);
  first->setTitle("AB");  // 24 points
  EXPECT_EQ(first->window().frame(), makeRect(1920.0 - 24.0, 0.0, 24.0, 22.0));
  EXPECT_EQ(second->window().frame(), makeRect(1920.0 - 24.0 - 30.0, 0.0, 30.0, 22.0));

  // A fixed length stays whatever the content.
  second->setTitle("a much longer title");
  EXPECT_DOUBLE_EQ(second->button()->bounds().size.width, 30.0);

  // An item that goes leaves its place to the others.
  first.reset();
  StatusBar::system().layout();
  EXPECT_EQ(second->window().frame(), makeRect(1920.0 - 30.0, 0.0, 30.0, 22.0));
}

TEST_F(StatusItemTest, ButtonIsTheContentOfAVisibleWindow) {
  auto item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  EXPECT_EQ(item->button()->window(), &item->window());
  EXPECT_TRUE(item->window().isVisible());
  // Removal hides the window and takes the item off the bar's list, but the item itself lives on
  // through the test's pointer, so its window can still be asked.
  StatusBar::system().removeStatusItem(item);
  EXPECT_FALSE(item->window().isVisible());
  EXPECT_TRUE(StatusBar::system().items().empty());
}

}  // namespace
