// Player commands from other processes, paced on the main loop: bursts of play/pause presses
// cancel out in pairs, skips add up to a bounded number and reach the player a few a second.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "shell/CommandPacing.h"

namespace {

struct Burst {
  const char* name;
  std::string presses;  // t: play/pause, n: next, p: previous, all in one burst
  std::vector<std::string> performed;
};

class CommandPacingTest : public ::testing::TestWithParam<Burst> {
 protected:
  CommandPacingTest()
      : loop(static_cast<platform::ManualEventLoop*>(
            platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()))) {}

  void press(const std::string& presses) {
    for (const char press : presses) {
      if (press == 't') {
        pacing.togglePlay();
      } else {
        pacing.skip(press == 'n' ? 1 : -1);
      }
    }
  }

  platform::ManualEventLoop* const loop;
  std::vector<std::string> performed;
  CommandPacing pacing{[this](std::string_view action) { performed.emplace_back(action); }};
};

TEST_P(CommandPacingTest, aBurstReachesThePlayerMerged) {
  press(GetParam().presses);
  EXPECT_TRUE(performed.empty()) << "performed inside the command's own call";
  loop->advance(10.0);
  EXPECT_EQ(performed, GetParam().performed);
  EXPECT_TRUE(pacing.idle());
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, CommandPacingTest,
    ::testing::Values(Burst{"OnePress", "t", {"togglePlay:"}}, Burst{"EvenPresses", "tttt", {}},
                      Burst{"OddPresses", "ttttttt", {"togglePlay:"}},
                      Burst{"SkipsAddUp", "nnp", {"goRight:"}},
                      Burst{"SkipsAreBounded", std::string(100, 'p'),
                            std::vector<std::string>(CommandPacing::maxWaitingSkips, "goLeft:")},
                      Burst{"ToggleFirst", "nnt", {"togglePlay:", "goRight:", "goRight:"}}),
    [](const auto& row) { return row.param.name; });

TEST_F(CommandPacingTest, aFloodReachesThePlayerAFewTimesASecond) {
  // 20 presses a second for 6 s, each the one of its burst.
  for (int i = 0; i < 120; ++i) {
    press(i % 3 == 0 ? "t" : "n");
    loop->advance(0.05);
  }
  loop->advance(10.0);
  const double most = 6.0 / CommandPacing::defaultSpacing + 1 + 2 * CommandPacing::maxWaitingSkips;
  EXPECT_LE(static_cast<double>(performed.size()), most);
  EXPECT_GE(performed.size(), 12u) << "commands dropped rather than paced";
}

TEST_F(CommandPacingTest, aLonePressAfterAPauseIsPerformedAtOnce) {
  press("t");
  loop->runPending();
  loop->advance(0.0);
  loop->advance(5.0);
  performed.clear();
  press("n");
  loop->advance(0.0);
  EXPECT_EQ(performed, std::vector<std::string>{"goRight:"});
}

}  // namespace
