// Where the panel opens: which point stands for the clicked item, and where on its screen the
// panel goes for it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "panel/PanelPlacement.h"

namespace {

using platform::qt::ActivationClues;
using platform::qt::ScreenArea;
using platform::ui::makeRect;
using platform::ui::Point;
using platform::ui::Rect;

const ScreenArea topBarScreen{makeRect(0, 0, 1280, 800), makeRect(0, 24, 1280, 776)};
const ScreenArea bottomBarScreen{makeRect(0, 0, 1280, 800), makeRect(0, 0, 1280, 768)};
const ScreenArea leftBarScreen{makeRect(0, 0, 1280, 800), makeRect(32, 0, 1248, 800)};
// A portrait screen under another one: its middle is at y = 200 + 960.
const ScreenArea tallScreen{makeRect(0, 200, 1080, 1920), makeRect(0, 200, 1080, 1920)};
const ScreenArea secondScreen{makeRect(1280, 0, 1920, 1080), makeRect(1280, 30, 1920, 1050)};

struct PointRow {
  const char* name;
  ActivationClues clues;
  std::optional<Point> expected;
};

class ActivationPointTest : public ::testing::TestWithParam<PointRow> {};

TEST_P(ActivationPointTest, TakesThePlausibleClue) {
  const auto point = platform::qt::activationPoint(GetParam().clues, {topBarScreen, secondScreen});
  ASSERT_EQ(point.has_value(), GetParam().expected.has_value());
  if (point) {
    EXPECT_EQ(point->x, GetParam().expected->x);
    EXPECT_EQ(point->y, GetParam().expected->y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clues, ActivationPointTest,
    ::testing::Values(
        PointRow{
            "HostNearThePointer", {Point{1250, 12}, Point{1262, 8}, Point{9, 9}}, Point{1250, 12}},
        PointRow{"HostFarFromThePointerAsMateGives",
                 {Point{0, 25}, Point{1270, 10}, {}},
                 Point{1270, 10}},
        PointRow{"HostOffEveryScreen", {Point{5000, 5000}, Point{1270, 10}, {}}, Point{1270, 10}},
        PointRow{
            "HostWithoutPointerAsOnWayland", {Point{640, 12}, {}, Point{9, 9}}, Point{640, 12}},
        PointRow{"HostOnTheSecondScreen", {Point{3000, 15}, Point{3010, 5}, {}}, Point{3000, 15}},
        PointRow{"NoHostPointGiven", {{}, Point{700, 5}, Point{9, 9}}, Point{700, 5}},
        PointRow{"NothingButTheLastGoodPoint", {Point{-40, -40}, {}, Point{9, 9}}, Point{9, 9}},
        PointRow{"NothingAtAll", {{}, {}, {}}, std::nullopt}),
    [](const auto& row) { return row.param.name; });

struct PlacementRow {
  const char* name;
  ScreenArea screen;
  Rect item;
  Rect anchor;
  platform::ui::Size size;
  Rect expected;
};

class PlacePanelTest : public ::testing::TestWithParam<PlacementRow> {};

TEST_P(PlacePanelTest, InsideTheWorkAreaAndClearOfTheItem) {
  const auto& row = GetParam();
  const Rect panel =
      platform::qt::placePanel(row.item, row.anchor, row.size, {row.screen, secondScreen});
  EXPECT_EQ(panel, row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, PlacePanelTest,
    ::testing::Values(
        // Centred under the anchor, pushed left to stay on the screen.
        PlacementRow{"TopBarRightEnd",
                     topBarScreen,
                     makeRect(1230, 0, 40, 24),
                     makeRect(1250, 23, 1, 1),
                     {300, 420},
                     makeRect(980, 28, 300, 420)},
        PlacementRow{"TopBarMiddle",
                     topBarScreen,
                     makeRect(620, 0, 40, 24),
                     makeRect(640, 23, 1, 1),
                     {300, 420},
                     makeRect(490.5, 28, 300, 420)},
        // Flipped above a bottom bar, ending inside the work area.
        PlacementRow{"BottomBar",
                     bottomBarScreen,
                     makeRect(1200, 772, 28, 28),
                     makeRect(1214, 799, 1, 1),
                     {300, 420},
                     makeRect(980, 348, 300, 420)},
        // The strip around the host's point reaches a little into the work area: the panel
        // still ends at the work area's edge, above the item.
        PlacementRow{"BottomBarStripAroundTheHostsPoint",
                     bottomBarScreen,
                     makeRect(966.5, 773, 179, 22),
                     makeRect(1056, 794, 1, 1),
                     {300, 420},
                     makeRect(906.5, 348, 300, 420)},
        // The host's point on the bar's first row (Cinnamon's applet gives the top of its
        // item on a bottom bar): the strip centred on the work area's very edge is in the bar,
        // and the panel ends against it.
        PlacementRow{"BottomBarStripCentredOnTheBarsEdge",
                     bottomBarScreen,
                     makeRect(1160, 757, 179, 22),
                     makeRect(1249, 778, 1, 1),
                     {300, 420},
                     makeRect(980, 344, 300, 420)},
        // Under a top bar whose work area starts lower than the strip ends.
        PlacementRow{"TopBarStripAboveTheWorkArea",
                     topBarScreen,
                     makeRect(600, 0, 80, 12),
                     makeRect(640, 11, 1, 1),
                     {300, 420},
                     makeRect(490.5, 24, 300, 420)},
        // A bottom-bar item the host placed too high still doesn't get covered.
        PlacementRow{"BottomBarItemInsideTheWorkArea",
                     bottomBarScreen,
                     makeRect(600, 750, 40, 28),
                     makeRect(620, 777, 1, 1),
                     {300, 420},
                     makeRect(470.5, 326, 300, 420)},
        // A side bar: beside the item, towards the middle.
        PlacementRow{"LeftBar",
                     leftBarScreen,
                     makeRect(0, 400, 32, 32),
                     makeRect(16, 431, 1, 1),
                     {300, 420},
                     makeRect(36, 206, 300, 420)},
        // Taller than the screen: kept on the work area.
        PlacementRow{"TallerThanTheScreen",
                     topBarScreen,
                     makeRect(620, 0, 40, 24),
                     makeRect(640, 23, 1, 1),
                     {300, 900},
                     makeRect(490.5, 24, 300, 900)},
        // A work area the desktop got wrong (none): the screen's frame.
        PlacementRow{"NoWorkArea",
                     ScreenArea{makeRect(0, 0, 1280, 800), Rect{}},
                     makeRect(1230, 0, 40, 24),
                     makeRect(1250, 23, 1, 1),
                     {300, 420},
                     makeRect(980, 28, 300, 420)},
        // On a tall screen the panel fits both above and below the item: the half of the
        // screen the item is in decides, measured by the screen's height from its top.
        PlacementRow{"TallScreenItemInTheUpperHalf",
                     tallScreen,
                     makeRect(520, 1088, 40, 24),
                     makeRect(540, 1111, 1, 1),
                     {300, 420},
                     makeRect(390.5, 1116, 300, 420)},
        PlacementRow{"TallScreenItemAtTheMiddle",
                     tallScreen,
                     makeRect(520, 1148, 40, 24),
                     makeRect(540, 1171, 1, 1),
                     {300, 420},
                     makeRect(390.5, 724, 300, 420)},
        // At twice the scale (1280 x 800 device pixels, 26 of them the top bar's): the
        // item's strip, sized in our points, reaches far into the work area; the panel is
        // still against the bar, 4 device pixels off, as at a scale of 1.
        PlacementRow{"TopBarAtTwiceTheScale",
                     ScreenArea{makeRect(0, 0, 640, 400), makeRect(0, 13, 640, 387), 2.0},
                     makeRect(560, 0, 60, 22),
                     makeRect(590, 21, 1, 1),
                     {300, 300},
                     makeRect(340, 15, 300, 300)},
        // Qt rounds a work area of 27 .. 800 device pixels to 14 .. 401 points, a point past
        // the screen: still the work area, not none.
        PlacementRow{"WorkAreaRoundedPastTheScreen",
                     ScreenArea{makeRect(0, 0, 640, 400), makeRect(0, 14, 640, 387), 2.0},
                     makeRect(540, 0, 179, 22),
                     makeRect(629.5, 21, 1, 1),
                     {300, 374},
                     makeRect(340, 16, 300, 374)},
        PlacementRow{"BottomBarAtTwiceTheScale",
                     ScreenArea{makeRect(0, 0, 640, 400), makeRect(0, 0, 640, 386), 2.0},
                     makeRect(560, 378, 60, 22),
                     makeRect(590, 399, 1, 1),
                     {300, 300},
                     makeRect(340, 84, 300, 300)},
        // The item on the second screen: the panel goes there, not onto the first.
        PlacementRow{"SecondScreen",
                     topBarScreen,
                     makeRect(3160, 0, 40, 30),
                     makeRect(3180, 29, 1, 1),
                     {300, 420},
                     makeRect(2900, 34, 300, 420)}),
    [](const auto& row) { return row.param.name; });

TEST(FromDevicePixels, EachScreenKeepsItsOriginAndScalesTheRest) {
  using platform::ui::Point;
  // Two screens at twice the scale: 2560 x 1600 device pixels shown as 1280 x 800 points,
  // the second from device pixel 2560 on (its origin is the same in both).
  const std::vector<ScreenArea> screens{
      {makeRect(0, 0, 1280, 800), makeRect(0, 13, 1280, 787), 2.0},
      {makeRect(2560, 0, 960, 540), makeRect(2560, 0, 960, 540), 2.0}};
  EXPECT_EQ(platform::qt::fromDevicePixels(Point{2400, 26}, screens), (Point{1200, 13}));
  EXPECT_EQ(platform::qt::fromDevicePixels(Point{2600, 20}, screens), (Point{2580, 10}));
  // At a scale of 1 a point is a device pixel; off every screen it is left as it is.
  EXPECT_EQ(platform::qt::fromDevicePixels(Point{1200, 13}, {topBarScreen}), (Point{1200, 13}));
  EXPECT_EQ(platform::qt::fromDevicePixels(Point{9000, 9000}, screens), (Point{9000, 9000}));
}

using platform::qt::DockStrut;

struct StrutRow {
  const char* name;
  Rect frame;
  std::vector<DockStrut> struts;
  Rect expected;
};

class WorkAreaFromStrutsTest : public ::testing::TestWithParam<StrutRow> {};

// Two screens side by side on one 2560 x 800 display.
TEST_P(WorkAreaFromStrutsTest, TakesTheDocksBandsOff) {
  const auto& row = GetParam();
  EXPECT_EQ(platform::qt::workAreaFromStruts(row.frame, {2560, 800}, row.struts), row.expected);
}

DockStrut bottomStrut(double thickness, double startX, double endX) {
  DockStrut strut;
  strut.bottom = thickness;
  strut.bottomStartX = startX;
  strut.bottomEndX = endX;
  return strut;
}

DockStrut topStrut(double thickness, double startX, double endX) {
  DockStrut strut;
  strut.top = thickness;
  strut.topStartX = startX;
  strut.topEndX = endX;
  return strut;
}

INSTANTIATE_TEST_SUITE_P(
    Docks, WorkAreaFromStrutsTest,
    ::testing::Values(
        // polybar at the bottom of the left screen, as i3 leaves it (no work area published).
        StrutRow{"PolybarAtTheBottom",
                 makeRect(0, 0, 1280, 800),
                 {bottomStrut(28, 0, 1279)},
                 makeRect(0, 0, 1280, 772)},
        // i3bar at the top and polybar at the bottom: both bands go.
        StrutRow{"BarsAtTopAndBottom",
                 makeRect(0, 0, 1280, 800),
                 {topStrut(23, 0, 1279), bottomStrut(28, 0, 1279)},
                 makeRect(0, 23, 1280, 749)},
        // A dock that spans only the left screen leaves the right one whole.
        StrutRow{"DockOnTheOtherScreen",
                 makeRect(1280, 0, 1280, 800),
                 {bottomStrut(28, 0, 1279)},
                 makeRect(1280, 0, 1280, 800)},
        StrutRow{"DockOnThisScreen",
                 makeRect(1280, 0, 1280, 800),
                 {bottomStrut(30, 1280, 2559)},
                 makeRect(1280, 0, 1280, 770)},
        // The thicker of two docks on an edge wins.
        StrutRow{"TwoDocksOnOneEdge",
                 makeRect(0, 0, 1280, 800),
                 {topStrut(20, 0, 600), topStrut(30, 700, 1279)},
                 makeRect(0, 30, 1280, 770)},
        // A dock at the right edge of the display is at the right of the right screen.
        StrutRow{"RightDock",
                 makeRect(1280, 0, 1280, 800),
                 {DockStrut{0, 40, 0, 0, 0, 0, 0, 799, 0, 0, 0, 0}},
                 makeRect(1280, 0, 1240, 800)},
        // A strut that would leave nothing, and none at all: the whole screen.
        StrutRow{"StrutOverTheWholeScreen",
                 makeRect(0, 0, 1280, 800),
                 {topStrut(900, 0, 1279)},
                 makeRect(0, 0, 1280, 800)},
        StrutRow{"NoDocks", makeRect(0, 0, 1280, 800), {}, makeRect(0, 0, 1280, 800)}),
    [](const auto& row) { return row.param.name; });

// A Wayland session: no pointer to trust, so only a host's point that lies in a bar counts.
const ScreenArea swayTopBar{makeRect(0, 0, 1280, 800), makeRect(0, 30, 1280, 770)};
const ScreenArea unknownBars{makeRect(0, 0, 1280, 800), makeRect(0, 0, 1280, 800)};

struct WaylandPointRow {
  const char* name;
  ScreenArea screen;
  ActivationClues clues;
  std::optional<Point> expected;
};

class WaylandActivationPointTest : public ::testing::TestWithParam<WaylandPointRow> {};

TEST_P(WaylandActivationPointTest, TakesOnlyAPointInABar) {
  const auto& row = GetParam();
  const auto point = platform::qt::waylandActivationPoint(row.clues, {row.screen});
  ASSERT_EQ(point.has_value(), row.expected.has_value());
  if (point) {
    EXPECT_EQ(point->x, row.expected->x);
    EXPECT_EQ(point->y, row.expected->y);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Clues, WaylandActivationPointTest,
    ::testing::Values(
        WaylandPointRow{"InTheTopBar", swayTopBar, {Point{1200, 14}, {}, {}}, Point{1200, 14}},
        // Waybar's point: inside the icon, not on the screen.
        WaylandPointRow{"InsideTheIconAsWaybarSends", swayTopBar, {Point{8, 14}, {}, {}}, {}},
        WaylandPointRow{"InsideTheIconWithALastGoodPoint",
                        swayTopBar,
                        {Point{8, 14}, {}, Point{1200, 14}},
                        Point{1200, 14}},
        // XWayland's stale pointer is never a clue, wherever it is.
        WaylandPointRow{"OnlyAStalePointer", swayTopBar, {{}, Point{640, 400}, {}}, {}},
        WaylandPointRow{"InTheMiddleOfTheScreen", swayTopBar, {Point{640, 400}, {}, {}}, {}},
        WaylandPointRow{
            "JustInsideTheWorkArea", swayTopBar, {Point{1200, 32}, {}, {}}, Point{1200, 32}},
        WaylandPointRow{"OffEveryScreen", swayTopBar, {Point{3000, 14}, {}, {}}, {}},
        // Where no bar is known, a point near an edge is taken, one in the middle is not.
        WaylandPointRow{"NearTheBottomEdgeBarsUnknown",
                        unknownBars,
                        {Point{1100, 780}, {}, {}},
                        Point{1100, 780}},
        WaylandPointRow{"MiddleBarsUnknown", unknownBars, {Point{640, 300}, {}, {}}, {}}),
    [](const auto& row) { return row.param.name; });

struct CornerRow {
  const char* name;
  ScreenArea screen;
  Rect expected;
};

class PanelAtStatusCornerTest : public ::testing::TestWithParam<CornerRow> {};

TEST_P(PanelAtStatusCornerTest, FlushWithTheBarAtItsRightEnd) {
  EXPECT_EQ(platform::qt::panelAtStatusCorner({300, 420}, GetParam().screen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Bars, PanelAtStatusCornerTest,
    ::testing::Values(CornerRow{"UnderATopBar", swayTopBar, makeRect(980, 30, 300, 420)},
                      CornerRow{"AboveABottomBar", bottomBarScreen, makeRect(980, 348, 300, 420)},
                      CornerRow{"NoBarKnown", unknownBars, makeRect(980, 0, 300, 420)},
                      CornerRow{"RightBarAndTopBar",
                                ScreenArea{makeRect(0, 0, 1280, 800), makeRect(0, 24, 1240, 776)},
                                makeRect(940, 24, 300, 420)},
                      CornerRow{"SecondScreenTopBar", secondScreen, makeRect(2900, 30, 300, 420)}),
    [](const auto& row) { return row.param.name; });

}  // namespace
