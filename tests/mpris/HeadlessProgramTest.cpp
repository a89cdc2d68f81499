// The program end to end: `melobar --headless` on a private bus, following mpv and the tests'
// own player, read as the JSON lines it prints.
#include <signal.h>

#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

constexpr const char* kIconLine = R"({"title":null,"image":"StatusBarButtonImage"})";
// One refresh tick of the status item, and what a refresh may wait for a hung player.
constexpr milliseconds kTick(5000);
constexpr milliseconds kBound(200);

std::string trackLine(const std::string& artist, const std::string& title) {
  return R"({"title":")" + artist + " - " + title + R"( ","image":null})";
}

class HeadlessProgramTest : public MprisBusTest {
 protected:
  void startProgram() {
    program = std::make_unique<ChildProcess>(
        std::vector<std::string>{MELOBAR_PROGRAM, "--headless"}, ChildProcess::Output::Capture);
  }
  // Reads lines until `wanted`; the ones before it go to `skipped`. False when `within` passes.
  bool lineWithin(const std::string& wanted, milliseconds within,
                  std::vector<std::string>* skipped = nullptr) {
    const auto deadline = Clock::now() + within;
    while (before(deadline)) {
      auto line =
          program->readLine(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
      if (!line)
        break;
      if (*line == wanted)
        return true;
      if (skipped)
        skipped->push_back(*line);
    }
    return false;
  }

  std::unique_ptr<ChildProcess> program;
};

TEST_F(HeadlessProgramTest, FollowsMpvThroughNextAndItsEnd) {
  MpvPlayer mpv({{"First Song", "The Band", 30}, {"Second Song", "Other Artist", 30}},
                bus.folder());
  ASSERT_TRUE(pumpUntil(
      [] {
        return outputOf({"playerctl", "--player=mpv", "metadata", "xesam:title"}) == "First Song";
      },
      seconds(10)));
  startProgram();
  EXPECT_TRUE(lineWithin(trackLine("The Band", "First Song"), kTick));

  ASSERT_TRUE(outputOf({"playerctl", "--player=mpv", "next"}));
  std::vector<std::string> between;
  EXPECT_TRUE(lineWithin(trackLine("Other Artist", "Second Song"), kTick, &between));
  // Between the tracks mpv may briefly report a file name and no artist: the icon, nothing else.
  for (const std::string& line : between) EXPECT_EQ(line, kIconLine);

  mpv.kill();
  EXPECT_TRUE(lineWithin(kIconLine, kTick));
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

TEST_F(HeadlessProgramTest, AHungPlayerCostsARefreshOneBoundAndTheBarRecoversWhenItAnswers) {
  FakeMprisPlayer player("slow");
  const FakeMprisPlayer::Metadata metadata = {
      {"xesam:title", sdbus::Variant(std::string("Song"))},
      {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}};
  player.setMetadata(metadata);
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startProgram();
  ASSERT_TRUE(lineWithin(trackLine("Ann", "Song"), kTick));

  player.hang(true);
  // Its own announcement makes the bar refresh at once, into the hang.
  const auto hungAt = Clock::now();
  player.setMetadata(metadata, true);
  std::vector<std::string> printed;
  ASSERT_TRUE(lineWithin(kIconLine, kBound + milliseconds(1500), &printed));
  // The refresh waited for one call only, and reported it once.
  EXPECT_LT(Clock::now() - hungAt, kBound + milliseconds(1000));
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0].rfind("error: {", 0), 0u) << printed[0];
  EXPECT_NE(printed[0].find("number = -1712"), std::string::npos) << printed[0];

  // While it hangs, ticks cost nothing and say nothing.
  EXPECT_FALSE(program->readLine(kTick + milliseconds(500)));

  player.hang(false);
  EXPECT_TRUE(lineWithin(trackLine("Ann", "Song"), milliseconds(3000)))
      << "the bar did not come back soon after the player answered again";
  program->sendSignal(SIGTERM);
  EXPECT_EQ(program->waitForExit(seconds(5)), 0);
}

}  // namespace
