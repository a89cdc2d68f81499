// The status item on a desktop panel: a StatusNotifierItem registered with a watcher and host
// of the tests' own (sni_host.py) on a private session bus, the item's program under Xvfb.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <filesystem>
#include <memory>

#include "ChildProcess.h"
#include "DesktopSession.h"
#include "DesktopStage.h"
#include "PrivateSessionBus.h"
#include "SniHost.h"
#include "Watchdog.h"
#include "panel/PanelWindow.h"
#include "status/FallbackStatusWindow.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtUiBackend;

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = new PrivateSessionBus;
    host_ = new SniHost(bus_->folder() + "/host-commands");
    ASSERT_TRUE(host_->watching()) << "the test host didn't start";
    // The backend connects to the bus that has the watcher.
    DesktopSession::shared({QtUiBackend::StatusHost::Automatic});
  }
  static void TearDownTestSuite() {
    delete host_;
    DesktopSession::tearDown();
    delete bus_;
  }

  void SetUp() override {
    ASSERT_TRUE(bus_->ready());
    ASSERT_TRUE(DesktopSession::shared().display().ready());
  }

  Watchdog watchdog_{60s, "the StatusNotifierItem and its host"};
  static inline PrivateSessionBus* bus_ = nullptr;
  static inline SniHost* host_ = nullptr;
};

TEST_F(StatusNotifierItemTest, RegistersShowsTheTitleAsLabelAndActivateOpensThePanel) {
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  ASSERT_TRUE(host_->waitFor("\"registered\"").has_value()) << "the item never registered";
  EXPECT_TRUE(host_->labelBecomes("Artist - Title "));
  EXPECT_TRUE(DesktopSession::shared().backend().usesStatusNotifierItem());
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(widget->isVisible() && dynamic_cast<platform::qt::FallbackStatusWindow*>(widget))
        << "a window of our own besides the panel's item";
  }

  // The label follows the title, and the tool tip carries it for icon-only panels.
  stage.showTitle("<b>x</b> & y - Another Title ");
  EXPECT_TRUE(host_->labelBecomes("<b>x</b> & y - Another Title "));
  host_->command("get XAyatanaLabel");
  auto label = host_->waitFor("\"XAyatanaLabel\"");
  ASSERT_TRUE(label.has_value());
  EXPECT_EQ(
      *label,
      R"({"event": "property", "name": "XAyatanaLabel", "value": "<b>x</b> & y - Another Title "})");
  host_->command("get ToolTip");
  auto tip = host_->waitFor("\"ToolTip\"");
  ASSERT_TRUE(tip.has_value());
  // Without a tool tip of the button's own, the title carries the track as it is (LXQt shows
  // only the title), and no body says it again.
  EXPECT_NE(tip->find(R"("value": ["", [], "<b>x</b> & y - Another Title", ""])"),
            std::string::npos)
      << *tip;
  // The program's: the track, and the album under it; hosts take the body for markup, so it
  // carries the text escaped. One the same as the title is left out.
  const struct {
    const char* toolTip;
    const char* expected;
  } toolTips[] = {
      {"Nora Vale - Harbour Lights\nLow <Tide> & Co",
       R"(["", [], "Nora Vale - Harbour Lights", "Low &lt;Tide&gt; &amp; Co"])"},
      {"Nora Vale - Harbour Lights\nNora Vale - Harbour Lights",
       R"(["", [], "Nora Vale - Harbour Lights", ""])"},
      {"", R"(["", [], "<b>x</b> & y - Another Title", ""])"},
  };
  for (const auto& row : toolTips) {
    stage.button().setToolTip(row.toolTip);
    host_->command("get ToolTip");
    tip = host_->waitFor("\"ToolTip\"");
    ASSERT_TRUE(tip.has_value());
    EXPECT_NE(tip->find(row.expected), std::string::npos) << *tip;
  }

  // A long track: the label (and its guide) elided to the item's share of the screen, the
  // tool tip whole.
  const std::string longTitle = std::string(300, 'w') + " ";
  stage.showTitle(longTitle);
  host_->command("get XAyatanaLabelGuide");
  auto guide = host_->waitFor("\"XAyatanaLabelGuide\"");
  ASSERT_TRUE(guide.has_value());
  const auto guideStart = guide->find("\"value\": \"") + 10;
  const std::string guideText = guide->substr(guideStart, guide->rfind('"') - guideStart);
  // JSON spells the ellipsis as an escape.
  EXPECT_EQ(guideText.rfind(R"(\u2026)"), guideText.size() - 6) << guideText;
  const QFontMetricsF metrics(QApplication::font());
  EXPECT_LE(
      metrics.horizontalAdvance(QString::fromStdString(guideText.substr(0, guideText.size() - 6))),
      0.4 * 1280);
  // The tool tip a line long: 79 characters and the "…", no body.
  host_->command("get ToolTip");
  tip = host_->waitFor("\"ToolTip\"");
  ASSERT_TRUE(tip.has_value());
  EXPECT_NE(tip->find("\"" + std::string(79, 'w') + R"(\u2026", "")"), std::string::npos) << *tip;
  host_->command("get IconPixmap");
  auto icon = host_->waitFor("\"IconPixmap\"");
  ASSERT_TRUE(icon.has_value());
  EXPECT_EQ(icon->find("\"value\": []"), std::string::npos) << "no icon for icon-only panels";

  // Activate at the item's place on a top bar, where the click was: the panel opens under it.
  ASSERT_TRUE(xdotool("mousemove 640 12"));
  host_->command("activate 640 12");
  ASSERT_TRUE(host_->waitFor("\"Activate\"").has_value());
  ASSERT_TRUE(pumpUntil([&] { return stage.popover().isShown(); })) << "Activate opened nothing";
  auto* panel = QtUiBackend::panelOf(stage.popover());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
  const QRect shown(panel->mapToGlobal(QPoint(0, 0)), panel->size());
  EXPECT_NEAR(shown.center().x(), 640, 2);
  EXPECT_GT(shown.top(), 12);
  EXPECT_LT(shown.top(), 60);

  host_->command("activate 640 12");
  ASSERT_TRUE(pumpUntil([&] { return !stage.popover().isShown(); })) << "a second Activate";
}

TEST_F(StatusNotifierItemTest, AClickOnTheTrayIconWhileOpenClosesThePanelForGood) {
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  ASSERT_TRUE(host_->waitFor("\"registered\"").has_value());
  ASSERT_TRUE(xdotool("mousemove 640 12"));
  host_->command("activate 640 12");
  ASSERT_TRUE(pumpUntil([&] { return stage.popover().isShown(); }));

  // The host's icon is another application's window: the press reaches the monitor, which
  // closes the panel, and then the host sends Activate for the same press.
  ASSERT_TRUE(xdotool("mousemove 640 700 click 1"));
  host_->command("activate 640 12");
  ASSERT_TRUE(host_->waitFor("\"Activate\"").has_value());
  pumpFor(300ms);
  EXPECT_FALSE(stage.popover().isShown()) << "the click closed the panel and opened it again";
}

// The middle click (SecondaryActivate) goes to the program, which owns playback: the
// program's own test (melobar_desktop_e2e.py, middle_click_plays_and_pauses) shows it pausing
// and playing mpv.
TEST_F(StatusNotifierItemTest, MenuOffersNowPlayingAndQuit) {
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  ASSERT_TRUE(host_->waitFor("\"registered\"").has_value());
  host_->command("menu");
  auto menu = host_->waitFor("\"menu\"");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(*menu, R"({"event": "menu", "entries": [[1, "Now Playing"], [2, "Quit"]]})");

  // "Now Playing" opens the panel, and a second time leaves it open.
  for (int i = 0; i < 2; ++i) {
    host_->command("click 1");
    ASSERT_TRUE(host_->waitFor("\"Event\"").has_value());
    ASSERT_TRUE(pumpUntil([&] { return stage.popover().isShown(); }));
    pumpFor(100ms);
    EXPECT_TRUE(stage.popover().isShown());
  }
}

// The program's entries ("Show mpv") go between the two, come and go as it says, and send
// their action to the program.
TEST_F(StatusNotifierItemTest, MenuShowsTheProgramsEntriesWhileItHasThem) {
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  ASSERT_TRUE(host_->waitFor("\"registered\"").has_value());
  stage.item().setMenuEntries({{"Show Fake_Player", "showPlayer:"}});
  host_->command("menu");
  auto menu = host_->waitFor("\"menu\"");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(*menu, R"({"event": "menu", "entries": [[1, "Now Playing"], [2, "Show Fake__Player"], )"
                   R"([3, "Quit"]]})");
  host_->command("click 2");
  ASSERT_TRUE(host_->waitFor("\"Event\"").has_value());
  ASSERT_TRUE(pumpUntil([&] { return !stage.shellActions.empty(); }));
  EXPECT_EQ(stage.shellActions, std::vector<std::string>{"showPlayer:"});

  stage.item().setMenuEntries({});
  host_->command("menu");
  menu = host_->waitFor("\"menu\"");
  ASSERT_TRUE(menu.has_value());
  EXPECT_EQ(*menu, R"({"event": "menu", "entries": [[1, "Now Playing"], [2, "Quit"]]})");
}

// Last: the application ends for the rest of the process.
TEST_F(StatusNotifierItemTest, MenuQuitEndsTheApplicationInTheOrderlyWay) {
  DesktopStage stage;
  stage.showTitle("Artist - Title ");
  ASSERT_TRUE(host_->waitFor("\"registered\"").has_value());
  host_->command("click 2");
  ASSERT_TRUE(host_->waitFor("\"Event\"").has_value()) << "no reply before the end";
  EXPECT_TRUE(pumpUntil([&] { return stage.terminated; }));
  EXPECT_TRUE(platform::ui::Application::shared().isTerminating());
}

}  // namespace
