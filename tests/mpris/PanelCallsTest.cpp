// The program's own delegate and panel on the headless backend, following mpv on a private
// bus: what the open panel, refreshed every 0.8 s, costs the player.
#include <cstdio>

#include "Audrix/Audrix.h"
#include "BusCallCounter.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"
#include "platform/MprisPlayer.h"
#include "platform/headless/Driver.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/ProgramResources.h"

namespace {

using std::chrono::seconds;

class PanelCallsTest : public MprisBusTest {
 protected:
  void SetUp() override {
    MprisBusTest::SetUp();
    useProgramResources();
    platform::ui::installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"First Song", "The Band", 120}}, bus.folder());
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    Audrix::followPlayerChanges();
    delegate = std::make_unique<AppDelegate>();
    platform::ui::Application::shared().setDelegate(delegate.get());
    delegate->applicationDidFinishLaunching({});
    ASSERT_TRUE(
        pumpUntil([this] { return delegate->lastTitleForTesting() == "First Song"; }, seconds(10)))
        << "the status item never showed mpv's track";
  }
  void TearDown() override {
    if (delegate) {
      delegate->closePopover(nullptr);
      delegate->applicationWillTerminate({});
      platform::ui::Application::shared().setDelegate(nullptr);
      delegate.reset();
    }
    platform::setScriptService(nullptr);
    service.reset();
    mpv.reset();
    platform::ui::installUiBackend(nullptr);
  }

  std::string panelText(const std::string& identifier) {
    const auto& controller = delegate->popoverForTesting()->contentViewController();
    auto* field = dynamic_cast<platform::ui::TextField*>(
        platform::headless::Driver::findView(*controller->view(), identifier));
    return field ? field->stringValue() : "";
  }

  std::unique_ptr<MpvPlayer> mpv;
  std::shared_ptr<platform::ScriptService> service;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(PanelCallsTest, ThirtySecondsWithThePanelOpenCostMpvAtMostTwoCalls) {
  const std::string owner = ownerOf(MpvPlayer::kBusName);
  ASSERT_FALSE(owner.empty());
  BusCallCounter counter(bus.address(), owner);
  const int before = counter.settledCount();
  ASSERT_GE(before, 0) << "dbus-monitor never showed a marker";

  delegate->showPopover(nullptr);
  ASSERT_TRUE(delegate->popoverForTesting()->isShown());
  pumpFor(std::chrono::milliseconds(2'000));
  const std::string elapsedBefore = panelText("leftTime");
  pumpFor(std::chrono::milliseconds(28'000));
  const int calls = counter.settledCount() - before;
  std::printf("calls to mpv in 30 s, panel open: %d\n", calls);
  EXPECT_EQ(panelText("artist"), "The Band");
  EXPECT_EQ(panelText("title"), "First Song");
  // mpv announces its changes: 37 panel ticks and six of the status item's are answered from
  // them, with Position moved on by Rate; one re-sync in 30 s.
  EXPECT_LE(calls, 2);
  // The elapsed time went on without asking: 28 s later, "m:ss" text of its own.
  EXPECT_NE(panelText("leftTime"), elapsedBefore) << "the elapsed time stood still";
}

}  // namespace
