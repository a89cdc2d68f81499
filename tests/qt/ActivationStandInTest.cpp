// Where presses in other applications can't be observed (Wayland), the panel losing its
// activation to another application stands in for them. Played on X11 with the observation
// switched off.
#include <gtest/gtest.h>

#include <QApplication>

#include "ChildProcess.h"
#include "DesktopSession.h"
#include "DesktopStage.h"
#include "Watchdog.h"
#include "panel/PanelWindow.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtUiBackend;

class ActivationStandInTest : public ::testing::Test {
 protected:
  Watchdog watchdog_{60s, "the panel's deactivation"};
  DesktopSession& session_ = DesktopSession::shared(
      {QtUiBackend::StatusHost::OwnWindow, QtUiBackend::OutsidePresses::ActivationOnly});
};

TEST_F(ActivationStandInTest, AnotherApplicationTakingTheFocusClosesThePanel) {
  ASSERT_TRUE(session_.display().ready());
  ASSERT_FALSE(session_.backend().observesOtherApplications());
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  stage.button().performClick();
  ASSERT_TRUE(pumpUntil([&] {
    auto* panel = QtUiBackend::panelOf(stage.popover());
    return panel && panel->isVisible() && QApplication::activeWindow() == panel;
  })) << "the panel didn't open active";

  EXPECT_EQ(stage.monitorCalls(), 0);

  ChildProcess other({PRESS_TARGET, "20", "600", "200", "100", "--focus"},
                     ChildProcess::Output::Capture);
  ASSERT_TRUE(other.readLine(10s).has_value());
  EXPECT_TRUE(pumpUntil([&] { return !stage.popover().isShown(); }))
      << "the panel stayed open with another application active";
  EXPECT_EQ(stage.monitorCalls(), 1);
}

}  // namespace
