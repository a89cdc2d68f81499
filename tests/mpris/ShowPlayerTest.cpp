// Bringing the player forward: the program's own delegate and panel on the headless backend,
// following the tests' MPRIS player on a private bus. A click on the panel's artwork raises a
// player that says it can be raised (CanRaise), and asks nothing of one that can't.
#include <algorithm>

#include "Audrix/Audrix.h"
#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"
#include "platform/MprisPlayer.h"
#include "platform/headless/Driver.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Popover.h"
#include "shell/AppDelegate.h"
#include "shell/ProgramResources.h"

namespace {

using std::chrono::seconds;

bool logged(const std::vector<std::string>& log, const std::string& entry) {
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// The headless model standing in for a desktop whose status item has a menu.
class BackendWithMenus final : public platform::headless::HeadlessBackend {
 public:
  bool statusItemsHaveMenus() const override { return true; }
};

class ShowPlayerTest : public MprisBusTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MprisBusTest::SetUp();
    useProgramResources();
    platform::ui::installUiBackend(std::make_unique<BackendWithMenus>());
    player = std::make_unique<FakeMprisPlayer>("fake");
    player->setProperty("Identity", sdbus::Variant(std::string("Fake Player")));
    player->setProperty("CanRaise", sdbus::Variant(GetParam()));
    player->setMetadata({{"xesam:title", sdbus::Variant(std::string("Song"))},
                         {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}});
    player->setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    Audrix::followPlayerChanges();
    delegate = std::make_unique<AppDelegate>();
    platform::ui::Application::shared().setDelegate(delegate.get());
    delegate->applicationDidFinishLaunching({});
    ASSERT_TRUE(
        pumpUntil([this] { return delegate->lastTitleForTesting() == "Song"; }, seconds(10)))
        << "the status item never showed the player's track";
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
    player.reset();
    platform::ui::installUiBackend(nullptr);
  }

  std::unique_ptr<FakeMprisPlayer> player;
  std::shared_ptr<platform::ScriptService> service;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_P(ShowPlayerTest, TheMenuHasShowPlayerOnlyForAPlayerThatCanBeRaisedAndItRaisesIt) {
  const auto& entries = delegate->statusItemForTesting()->menuEntries();
  // First the players there are, by their own names.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0],
            (platform::ui::StatusMenuEntry{"Fake Player", "selectPlayer:", "fake", true}));
  if (!GetParam()) {
    EXPECT_EQ(entries.size(), 1u) << entries.back().title;
    return;
  }
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].title, "Show Fake Player");
  player->clearLog();
  // As the menu sends it: along the responder chain, to the delegate.
  platform::ui::Application::shared().sendAction(entries[1].action, nullptr, nullptr);
  EXPECT_TRUE(pumpUntil([&] { return logged(player->callLog(), "Raise"); }, seconds(5)))
      << "the entry did not raise the player";
}

TEST_P(ShowPlayerTest, AClickOnTheArtworkRaisesAPlayerThatCanBeRaisedAndNoOther) {
  const bool canRaise = GetParam();
  // The bridge reads the root interface's Identity and CanRaise.
  EXPECT_EQ(Audrix::playerName(), "Fake Player");
  EXPECT_EQ(Audrix::playerCanRaise(), canRaise);

  delegate->showPopover(nullptr);
  ASSERT_TRUE(delegate->popoverForTesting()->isShown());
  auto* artwork = platform::headless::Driver::findView(
      *delegate->popoverForTesting()->contentViewController()->view(), "artwork");
  ASSERT_NE(artwork, nullptr);
  player->clearLog();
  ASSERT_TRUE(platform::headless::Driver::click(*artwork));
  if (canRaise) {
    EXPECT_TRUE(pumpUntil([&] { return logged(player->callLog(), "Raise"); }, seconds(5)))
        << "the click did not raise the player";
  } else {
    // Whatever the click did has reached the player once a later command has (a query may be
    // answered from what the player announced, with no call at all).
    Audrix::setPlayerState(PlayerState::paused);
    ASSERT_TRUE(pumpUntil([&] { return logged(player->callLog(), "Pause"); }, seconds(5)));
    EXPECT_FALSE(logged(player->callLog(), "Raise"));
  }
}

INSTANTIATE_TEST_SUITE_P(CanRaise, ShowPlayerTest, ::testing::Bool(),
                         [](const auto& row) { return row.param ? "Yes" : "No"; });

}  // namespace

namespace {

// With mpv playing and a second player paused, the menu lists both, mpv checked; choosing the
// other follows it.
class PlayersMenuTest : public MprisBusTest {
 protected:
  void SetUp() override {
    MprisBusTest::SetUp();
    useProgramResources();
    platform::ui::installUiBackend(std::make_unique<BackendWithMenus>());
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"Harbour Lights", "Nora Vale"}}, bus.folder());
    player = std::make_unique<FakeMprisPlayer>("fake");
    player->setProperty("Identity", sdbus::Variant(std::string("Fake Player")));
    player->setMetadata({{"xesam:title", sdbus::Variant(std::string("Quiet Song"))},
                         {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}});
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    Audrix::followPlayerChanges();
    delegate = std::make_unique<AppDelegate>();
    platform::ui::Application::shared().setDelegate(delegate.get());
    delegate->applicationDidFinishLaunching({});
  }
  void TearDown() override {
    delegate->applicationWillTerminate({});
    platform::ui::Application::shared().setDelegate(nullptr);
    delegate.reset();
    platform::setScriptService(nullptr);
    service.reset();
    player.reset();
    mpv.reset();
    platform::ui::installUiBackend(nullptr);
  }
  std::vector<std::string> playerEntries() {
    std::vector<std::string> shown;
    for (const auto& entry : delegate->statusItemForTesting()->menuEntries()) {
      if (entry.action == "selectPlayer:")
        shown.push_back(entry.title + (entry.checked == true ? " (checked)" : ""));
    }
    std::sort(shown.begin(), shown.end());
    return shown;
  }

  std::unique_ptr<MpvPlayer> mpv;
  std::unique_ptr<FakeMprisPlayer> player;
  std::shared_ptr<platform::ScriptService> service;
  std::unique_ptr<AppDelegate> delegate;
};

TEST_F(PlayersMenuTest, ListsBothPlayersTheFollowedOneCheckedAndChoosingOneFollowsIt) {
  const std::vector<std::string> mpvFollowed{"Fake Player", "mpv (checked)"};
  ASSERT_TRUE(pumpUntil([&] { return playerEntries() == mpvFollowed; }, seconds(10)))
      << "the menu never listed both players with mpv checked";

  // As the menu sends a choice.
  platform::ui::StatusMenuChoice choice("fake");
  platform::ui::Application::shared().sendAction("selectPlayer:", nullptr, &choice);
  const std::vector<std::string> fakeFollowed{"Fake Player (checked)", "mpv"};
  EXPECT_TRUE(pumpUntil([&] { return playerEntries() == fakeFollowed; }, seconds(5)));
  EXPECT_TRUE(
      pumpUntil([&] { return delegate->lastTitleForTesting() == "Quiet Song"; }, seconds(5)))
      << "the status item does not show the chosen player";

  player.reset();
  EXPECT_TRUE(pumpUntil(
      [&] { return playerEntries() == std::vector<std::string>{"mpv (checked)"}; }, seconds(10)))
      << "the menu kept a player that quit";
}

}  // namespace
