// Choosing among several players through the bridge: mpv playing and the tests' own player,
// paused, on a private bus. The bridge lists both by their own names, follows the one chosen
// whatever the other does, until it quits, and refuses a name no player has.
#include <sdbus-c++/sdbus-c++.h>

#include <algorithm>

#include "Audrix/Audrix.h"
#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"
#include "platform/MprisPlayer.h"

namespace {

using std::chrono::seconds;

std::vector<std::string> namesOf(const std::vector<Audrix::PlayerListing>& players) {
  std::vector<std::string> names;
  for (const auto& player : players) names.push_back(player.name + " = " + player.identity);
  std::sort(names.begin(), names.end());
  return names;
}

class PlayerChoiceTest : public MprisBusTest {
 protected:
  void SetUp() override {
    MprisBusTest::SetUp();
    mpv = std::make_unique<MpvPlayer>(
        std::vector<MpvPlayer::Track>{{"Harbour Lights", "Nora Vale"}}, bus.folder());
    fake = std::make_unique<FakeMprisPlayer>("fake");
    fake->setProperty("Identity", sdbus::Variant(std::string("Fake Player")));
    fake->setMetadata({{"xesam:title", sdbus::Variant(std::string("Quiet Song"))},
                       {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}});
    service = platform::makeMprisScriptService({});
    platform::setScriptService(service);
    ASSERT_TRUE(titleBecomes("Harbour Lights")) << "the playing mpv is not the one followed";
  }
  void TearDown() override {
    platform::setScriptService(nullptr);
    service.reset();
    fake.reset();
    mpv.reset();
  }
  bool titleBecomes(const std::string& title) {
    return pumpUntil([&] { return Audrix::currentTrack()->title() == title; }, seconds(10));
  }

  std::unique_ptr<MpvPlayer> mpv;
  std::unique_ptr<FakeMprisPlayer> fake;
  std::shared_ptr<platform::ScriptService> service;
};

TEST_F(PlayerChoiceTest, TheChosenPlayerIsFollowedUntilItQuitsThenTheActiveOneAgain) {
  ASSERT_TRUE(pumpUntil([] { return Audrix::players().size() == 2; }, seconds(5)));
  EXPECT_EQ(namesOf(Audrix::players()),
            (std::vector<std::string>{"fake = Fake Player", "mpv = mpv"}));
  EXPECT_EQ(Audrix::followedPlayer(), "mpv");

  // By its own name as well as the --player rule; the paused one stays followed while mpv
  // plays on.
  EXPECT_EQ(Audrix::followPlayer("Fake Player"), "fake");
  EXPECT_TRUE(titleBecomes("Quiet Song"));
  EXPECT_EQ(Audrix::followedPlayer(), "fake");
  EXPECT_EQ(Audrix::followPlayer("mpv"), "mpv");
  EXPECT_TRUE(titleBecomes("Harbour Lights"));
  EXPECT_EQ(Audrix::followPlayer("fake"), "fake");
  EXPECT_TRUE(titleBecomes("Quiet Song"));

  EXPECT_EQ(Audrix::followPlayer("vlc"), std::nullopt);
  EXPECT_EQ(Audrix::followPlayer("fake\nplay"), std::nullopt) << "one line, not two commands";
  EXPECT_EQ(Audrix::followedPlayer(), "fake") << "a refused choice changes nothing";

  fake.reset();
  EXPECT_TRUE(titleBecomes("Harbour Lights")) << "its end did not give the choice back";
  EXPECT_EQ(Audrix::followedPlayer(), "mpv");
}

}  // namespace
