// The band weston's own panel holds, read from weston.ini as weston reads it: the work area
// that leaves on a 1280 x 800 screen, or none where the panel is off or at a side.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "panel/PanelPlacement.h"
#include "session/WestonPanel.h"

namespace {

using platform::ui::makeRect;
using platform::ui::Rect;

struct IniRow {
  const char* name;
  std::string ini;
  std::optional<Rect> workArea;  // none: no band
};

class WestonPanelTest : public ::testing::TestWithParam<IniRow> {};

TEST_P(WestonPanelTest, TheBandLeavesTheWorkArea) {
  const platform::ui::Size display{1280, 800};
  const auto strut = platform::qt::westonPanelStrut(GetParam().ini, display);
  ASSERT_EQ(strut.has_value(), GetParam().workArea.has_value());
  if (!strut) {
    return;
  }
  const Rect work = platform::qt::workAreaFromStruts(makeRect(0, 0, 1280, 800), display, {*strut});
  EXPECT_EQ(work, *GetParam().workArea);
}

const Rect underTopPanel = makeRect(0, 32, 1280, 768);
const Rect aboveBottomPanel = makeRect(0, 0, 1280, 768);

INSTANTIATE_TEST_SUITE_P(
    Configurations, WestonPanelTest,
    ::testing::Values(IniRow{"NoFileMeansTop", "", underTopPanel},
                      IniRow{"Bottom", "[shell]\npanel-position=bottom\n", aboveBottomPanel},
                      IniRow{"SpacesAroundTheKey",
                             "[core]\nxwayland=true\n[ shell ]\n  panel-position = bottom \n",
                             aboveBottomPanel},
                      IniRow{"TheLastValueCounts",
                             "[shell]\npanel-position=none\npanel-position=bottom\n",
                             aboveBottomPanel},
                      IniRow{"OtherSectionsDoNotCount",
                             "[output]\npanel-position=bottom\n[shell]\n", underTopPanel},
                      IniRow{"Off", "[shell]\npanel-position=none\n", std::nullopt},
                      IniRow{"AtASide", "[shell]\npanel-position=right\n", std::nullopt}),
    [](const auto& row) { return row.param.name; });

}  // namespace
