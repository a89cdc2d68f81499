// Which Qt platform the desktop backend asks for: XWayland on a Wayland session that has it,
// the user's choice whenever there is one.
#include <gtest/gtest.h>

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

TEST_P(QtPlatformChoiceTest, ChoosesXWaylandUnlessTheUserChose) {
  EXPECT_EQ(qtPlatformFor(GetParam().session), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, QtPlatformChoiceTest,
    ::testing::Values(ChoiceRow{"WaylandWithXWayland", {{}, "wayland-0", ":0"}, "xcb"},
                      ChoiceRow{"WaylandWithoutXWayland", {{}, "wayland-0", {}}, std::nullopt},
                      ChoiceRow{"WaylandWithAnEmptyDisplay", {{}, "wayland-0", ""}, std::nullopt},
                      ChoiceRow{
                          "TheUserChoseWayland", {"wayland", "wayland-0", ":0"}, std::nullopt},
                      ChoiceRow{"TheUserChoseX11", {"xcb", "wayland-0", ":0"}, std::nullopt},
                      ChoiceRow{"AnEmptyChoiceIsNone", {"", "wayland-0", ":0"}, "xcb"},
                      ChoiceRow{"X11Session", {{}, {}, ":0"}, std::nullopt},
                      ChoiceRow{"NoDisplayAtAll", {{}, {}, {}}, std::nullopt}),
    [](const auto& row) { return row.param.name; });

}  // namespace
