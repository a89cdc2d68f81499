// Which Qt platform the desktop backend asks for: XWayland on a Wayland session that has it,
// Wayland on one that has not, the user's choice whenever there is one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "session/QtPlatformChoice.h"

namespace {

using platform::qt::qtPlatformFor;
using platform::qt::SessionDisplays;

struct ChoiceRow {
  const char* name;
  SessionDisplays session;
  std::optional<std::string> expected;
};

class QtPlatformChoiceTest : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(QtPlatformChoiceTest, ChoosesXWaylandWhereThereIsOneUnlessTheUserChose) {
  EXPECT_EQ(qtPlatformFor(GetParam().session), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, QtPlatformChoiceTest,
    ::testing::Values(ChoiceRow{"WaylandWithXWayland", {{}, "wayland-0", ":0"}, "xcb"},
                      ChoiceRow{"WaylandWithoutXWayland", {{}, "wayland-0", {}}, "wayland"},
                      ChoiceRow{"WaylandWithAnEmptyDisplay", {{}, "wayland-0", ""}, "wayland"},
                      ChoiceRow{
                          "TheUserChoseWayland", {"wayland", "wayland-0", ":0"}, std::nullopt},
                      ChoiceRow{"TheUserChoseX11", {"xcb", "wayland-0", ":0"}, std::nullopt},
                      ChoiceRow{"AnEmptyChoiceIsNone", {"", "wayland-0", ":0"}, "xcb"},
                      ChoiceRow{"X11Session", {{}, {}, ":0"}, std::nullopt},
                      ChoiceRow{"NoDisplayAtAll", {{}, {}, {}}, std::nullopt}),
    [](const auto& row) { return row.param.name; });

// Qt's -platform among the program's arguments: the platform named there, whichever form.
struct ArgumentRow {
  const char* name;
  std::vector<const char*> arguments;  // after the program's name
  std::optional<std::string> expected;
};

class PlatformArgumentTest : public ::testing::TestWithParam<ArgumentRow> {};

TEST_P(PlatformArgumentTest, FindsTheValueOfPlatform) {
  std::vector<const char*> argv{"melobar"};
  argv.insert(argv.end(), GetParam().arguments.begin(), GetParam().arguments.end());
  EXPECT_EQ(platform::qt::platformArgument(static_cast<int>(argv.size()), argv.data()),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, PlatformArgumentTest,
    ::testing::Values(
        ArgumentRow{"SeparateValue", {"-platform", "offscreen"}, "offscreen"},
        ArgumentRow{"JoinedValue", {"--demo", "-platform=offscreen"}, "offscreen"},
        ArgumentRow{"TheLastCounts", {"-platform", "xcb", "-platform", "offscreen"}, "offscreen"},
        ArgumentRow{"NoValueAtTheEnd", {"--demo", "-platform"}, std::nullopt},
        ArgumentRow{"ALookalike", {"-platformtheme", "gtk3"}, std::nullopt},
        ArgumentRow{"ANameAfterTheProgram", {"--player", "x"}, std::nullopt}),
    [](const auto& row) { return row.param.name; });

// The argument is the user's choice over QT_QPA_PLATFORM, as in Qt; so a run with no DISPLAY
// and -platform offscreen opens the desktop backend instead of falling back to headless.
TEST(ChosenQtPlatformTest, TheArgumentWinsOverTheEnvironment) {
  const char* withArgument[] = {"melobar", "-platform", "offscreen"};
  const char* without[] = {"melobar", "--demo"};
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  EXPECT_EQ(platform::qt::chosenQtPlatform(3, withArgument), "offscreen");
  EXPECT_EQ(platform::qt::chosenQtPlatform(2, without), "xcb");
  ::unsetenv("QT_QPA_PLATFORM");
  EXPECT_EQ(platform::qt::chosenQtPlatform(2, without), std::nullopt);
}

}  // namespace
