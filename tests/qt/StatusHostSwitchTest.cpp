// The status item follows the desktop for the whole run: the window of our own while no
// StatusNotifierWatcher is on the (private) session bus, the StatusNotifierItem once the tests'
// watcher (sni_host.py) comes, the window again when it goes for longer than the grace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DesktopSession.h"
#include "DesktopStage.h"
#include "PrivateSessionBus.h"
#include "SniHost.h"
#include "Watchdog.h"
#include "panel/PanelWindow.h"
#include "status/FallbackStatusWindow.h"
#include "status/StatusHostSwitch.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtUiBackend;
using platform::qt::StatusHostSwitch;

QWidget* shownOwnWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && dynamic_cast<platform::qt::FallbackStatusWindow*>(widget)) {
      return widget;
    }
  }
  return nullptr;
}

QRect onScreen(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

bool clickAt(QPoint point) {
  return xdotool("mousemove " + std::to_string(point.x()) + " " + std::to_string(point.y()) +
                 " click 1");
}

// Longer than the grace, with room for a slow bus.
constexpr auto pastTheGrace = StatusHostSwitch::watcherGrace + 5s;

class StatusHostSwitchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The backend connects to the bus the watchers will come to; none is there yet.
    bus_ = new PrivateSessionBus;
    DesktopSession::shared({QtUiBackend::StatusHost::Automatic});
  }
  static void TearDownTestSuite() {
    DesktopSession::tearDown();
    delete bus_;
  }

  void SetUp() override {
    ASSERT_TRUE(bus_->ready());
    ASSERT_TRUE(DesktopSession::shared().display().ready());
    stage_.showTitle("Artist - Title ");
    ASSERT_TRUE(pumpUntil([] { return shownOwnWindow() != nullptr; }))
        << "no window of our own without a watcher";
    EXPECT_FALSE(backend().usesStatusNotifierItem());
  }

  static QtUiBackend& backend() { return DesktopSession::shared().backend(); }

  std::unique_ptr<SniHost> startWatcher(const std::string& processName = {},
                                        const std::vector<std::string>& options = {}) {
    auto host = std::make_unique<SniHost>(bus_->folder() + "/host-commands", processName, options);
    EXPECT_TRUE(host->watching()) << "the test host didn't start";
    return host;
  }

  // The item registered with the watcher (the host's line in `registration`), and our window
  // is gone.
  static void expectTakenOver(SniHost& host, std::string* registration = nullptr) {
    const auto registered = host.waitFor("\"registered\"");
    ASSERT_TRUE(registered.has_value()) << "the item never registered";
    if (registration) {
      *registration = *registered;
    }
    EXPECT_TRUE(host.labelBecomes("Artist - Title "));
    EXPECT_TRUE(pumpUntil([] { return shownOwnWindow() == nullptr; }))
        << "the window of our own stays beside the panel's item";
    EXPECT_TRUE(backend().usesStatusNotifierItem());
  }

  // Our window back at the top right of the screen, as wide as the button.
  void expectOwnWindowBack() {
    ASSERT_TRUE(pumpUntil([] { return shownOwnWindow() != nullptr; }, pastTheGrace))
        << "the window of our own never came back";
    EXPECT_FALSE(backend().usesStatusNotifierItem());
    ASSERT_TRUE(pumpUntil([&] {
      const QRect shown = onScreen(*shownOwnWindow());
      return shown.top() == 0 &&
             shown.right() + 1 == QGuiApplication::primaryScreen()->size().width();
    })) << "the window came back elsewhere than the top right";
    EXPECT_EQ(shownOwnWindow()->width(), qRound(stage_.button().frame().size.width));
  }

  Watchdog watchdog_{60s, "the status item following the watcher"};
  DesktopStage stage_;
  static inline PrivateSessionBus* bus_ = nullptr;
};

TEST_F(StatusHostSwitchTest, AWatcherThatComesTakesTheItemAndOneThatGoesGivesItBack) {
  auto host = startWatcher();
  expectTakenOver(*host);

  host.reset();
  // A panel that restarts is back within the grace: until it has passed, nothing moves.
  pumpFor(StatusHostSwitch::watcherGrace / 2);
  EXPECT_EQ(shownOwnWindow(), nullptr) << "the window came back before the grace was over";
  EXPECT_TRUE(backend().usesStatusNotifierItem());
  expectOwnWindowBack();

  // And the next watcher takes it again.
  host = startWatcher();
  expectTakenOver(*host);
}

TEST_F(StatusHostSwitchTest, AWatcherThatRestartsWithinTheGraceKeepsTheItemRegistered) {
  auto host = startWatcher();
  std::string first;
  expectTakenOver(*host, &first);

  host->command("restart 300");
  ASSERT_TRUE(host->waitFor("\"restarted\"").has_value());
  // The new watcher knows no items: the same item (not one made after our window had come
  // back in between) registers again.
  const auto again = host->waitFor("\"registered\"");
  ASSERT_TRUE(again.has_value()) << "not offered to the new watcher";
  EXPECT_EQ(*again, first);
  pumpFor(StatusHostSwitch::watcherGrace + 1s);
  EXPECT_EQ(shownOwnWindow(), nullptr) << "the grace ran on after the watcher was back";
  EXPECT_TRUE(backend().usesStatusNotifierItem());
}

// GNOME Shell's AppIndicator extension opens the item's menu on a single click (Activate
// only on a double one): there the menu's opening opens the panel, and the item hides (Passive)
// until the shell has closed its menu, which it does for a hidden item. The watcher is the
// shell's when its connection also owns org.gnome.Shell.
TEST_F(StatusHostSwitchTest, OnGnomeShellTheMenuOpeningOpensThePanelAndTheMenuIsClosed) {
  auto host = startWatcher("", {"--gnome-shell"});
  expectTakenOver(*host);
  ASSERT_TRUE(xdotool("mousemove 900 10"));
  host->command("opened");
  ASSERT_TRUE(host->waitFor("\"Event\"").has_value());
  EXPECT_TRUE(host->waitFor(R"("newStatus", "status": "Passive")").has_value())
      << "the item didn't hide to close the shell's menu";
  ASSERT_TRUE(pumpUntil([&] { return stage_.popover().isShown(); }))
      << "a click on GNOME Shell's item opened no panel";
  auto* panel = QtUiBackend::panelOf(stage_.popover());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
  EXPECT_LE(std::abs(onScreen(*panel).center().x() - 900), 2) << "not at the pointer";
  // The shell has closed its menu: the item is back, the panel stays.
  host->command("closed");
  EXPECT_TRUE(host->waitFor(R"("newStatus", "status": "Active")").has_value());
  host->command("get Status");
  EXPECT_TRUE(host->waitFor(R"("value": "Active")").has_value());
  EXPECT_TRUE(stage_.popover().isShown());

  // A second click on the item, with no press seen elsewhere (Wayland): the panel closes.
  // The shell says nothing of its menu this time: the item comes back all the same.
  host->command("opened");
  ASSERT_TRUE(host->waitFor(R"("newStatus", "status": "Passive")").has_value());
  EXPECT_TRUE(pumpUntil([&] { return !stage_.popover().isShown(); }))
      << "a second click on the item left the panel open";
  EXPECT_TRUE(host->waitFor(R"("newStatus", "status": "Active")", 5s).has_value())
      << "the item stayed hidden";
}

// Elsewhere the menu's opening is no click, and the item never hides: Ayatana's hosts only show
// menus, and a watcher named gnome-shell, or one of its own on a GNOME desktop (another
// connection owns org.gnome.Shell), is not the shell's extension.
TEST_F(StatusHostSwitchTest, AnyOtherHostsMenuOpeningLeavesThePanelToNowPlaying) {
  for (const auto& [processName, options] :
       {std::pair<std::string, std::vector<std::string>>{"", {}},
        {"gnome-shell", {}},
        {"", {"--gnome-shell-elsewhere"}}}) {
    SCOPED_TRACE(processName + (options.empty() ? "" : " " + options.front()));
    auto host = startWatcher(processName, options);
    expectTakenOver(*host);
    host->command("opened");
    ASSERT_TRUE(host->waitFor("\"Event\"").has_value());
    EXPECT_FALSE(host->waitFor("\"newStatus\"", 300ms).has_value()) << "the item hid";
    EXPECT_FALSE(stage_.popover().isShown()) << "another host's menu opened the panel";
    host.reset();
    pumpFor(StatusHostSwitch::watcherGrace + 500ms);
  }
}

// Cinnamon's watcher (xapp-sn-watcher) hands a name it finds only in IconThemePath on as the
// path of its symbolic variant where the folder has one, which Cinnamon's applet doesn't draw:
// there the item names the status icon under another name, from a folder without any symbolic
// icon of that name; every other watcher gets the symbolic one.
TEST_F(StatusHostSwitchTest, CinnamonsWatcherIsNamedAnIconWithoutSymbolicVariant) {
  for (const auto& [watcher, expected] :
       {std::pair<std::string, std::string>{"xapp-sn-watcher", "melobar-status"},
        std::pair<std::string, std::string>{"", "melobar-symbolic"}}) {
    auto host = startWatcher(watcher);
    ASSERT_TRUE(host->waitFor("\"registered\"").has_value()) << watcher;
    host->command("get IconThemePath");
    const auto path = host->waitFor("\"IconThemePath\"");
    ASSERT_TRUE(path.has_value());
    const auto start = path->find("\"value\": \"") + 10;
    const std::string folder = path->substr(start, path->rfind('"') - start);
    const std::string apps = folder + "/hicolor/scalable/apps/";
    EXPECT_TRUE(std::filesystem::exists(apps + expected + ".svg")) << folder;
    if (expected.find("symbolic") == std::string::npos) {
      EXPECT_FALSE(std::filesystem::exists(apps + expected + "-symbolic.svg")) << folder;
      EXPECT_EQ(folder.find("symbolic"), std::string::npos) << folder;
    }
    host->command("get IconName");
    const auto name = host->waitFor("\"IconName\"");
    ASSERT_TRUE(name.has_value());
    EXPECT_NE(name->find("\"value\": \"" + expected + "\""), std::string::npos)
        << watcher << ": " << *name;
    host.reset();
    pumpFor(StatusHostSwitch::watcherGrace + 500ms);
  }
}

// A watcher that won't show the item counts as none: the window stays. Once it changes so that
// it would (another watcher takes the name, or a host registers with it), the item goes to it.
struct UnwillingWatcher {
  const char* name;
  const char* option;               // sni_host.py's
  const char* turnedAway;           // the host's line once it has said no
  std::vector<std::string> change;  // what makes it take the item
};

class UnwillingWatcherTest : public StatusHostSwitchTest,
                             public ::testing::WithParamInterface<UnwillingWatcher> {};

TEST_P(UnwillingWatcherTest, CountsAsNoWatcherUntilItChanges) {
  auto host = startWatcher({}, {GetParam().option});
  ASSERT_TRUE(host->waitFor(GetParam().turnedAway).has_value()) << "the item never asked";
  // Whatever the item does next, it does from the loop: give it that.
  pumpFor(500ms);
  EXPECT_NE(shownOwnWindow(), nullptr) << "nothing visible beside a watcher that shows nothing";
  EXPECT_FALSE(backend().usesStatusNotifierItem());

  for (const auto& line : GetParam().change) {
    host->command(line);
  }
  expectTakenOver(*host);
}

INSTANTIATE_TEST_SUITE_P(Watchers, UnwillingWatcherTest,
                         ::testing::Values(
                             UnwillingWatcher{
                                 "Refusing", "--refuse", "\"refused\"", {"accept", "restart 300"}},
                             UnwillingWatcher{"Hostless", "--hostless", "\"hostAsked\"", {"host"}}),
                         [](const auto& row) { return row.param.name; });

TEST_F(StatusHostSwitchTest, AnOpenPanelStaysOpenAndFollowsTheItemAcrossSwitches) {
  ASSERT_TRUE(clickAt(onScreen(*shownOwnWindow()).center()));
  ASSERT_TRUE(pumpUntil([&] { return stage_.popover().isShown(); })) << "our window's click";
  auto* panel = QtUiBackend::panelOf(stage_.popover());
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
  const QRect underOwnWindow = onScreen(*panel);

  auto host = startWatcher();
  expectTakenOver(*host);
  EXPECT_TRUE(stage_.popover().isShown());
  EXPECT_TRUE(panel->isVisible());

  // Opened again from the panel's item, under the point the host gives where the click was.
  ASSERT_TRUE(xdotool("mousemove 640 12"));
  host->command("activate 640 12");
  ASSERT_TRUE(pumpUntil([&] { return !stage_.popover().isShown(); }));
  host->command("activate 640 12");
  ASSERT_TRUE(pumpUntil([&] { return panel->isVisible(); }));
  ASSERT_TRUE(pumpUntil([&] { return std::abs(onScreen(*panel).center().x() - 640) <= 2; }));

  // The watcher goes with the panel open: the panel moves back under our window, to where a
  // click on it had opened it.
  host.reset();
  expectOwnWindowBack();
  EXPECT_TRUE(stage_.popover().isShown());
  EXPECT_TRUE(pumpUntil([&] { return onScreen(*panel) == underOwnWindow; }))
      << "the panel at " << onScreen(*panel).x() << "," << onScreen(*panel).y()
      << ", not under our window at " << underOwnWindow.x() << "," << underOwnWindow.y();

  // A click on our window closes it again.
  ASSERT_TRUE(clickAt(onScreen(*shownOwnWindow()).center()));
  EXPECT_TRUE(pumpUntil([&] { return !stage_.popover().isShown(); }));
}

}  // namespace
