// Player commands from other processes, paced on the main loop: the first of a burst is
// performed at once, the play/pause presses after it cancel out in pairs, skips add up to a
// bounded number and reach the player a few a second.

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
  ASSERT_FALSE(performed.empty()) << "the first of the burst waits";
  loop->advance(10.0);
  EXPECT_EQ(performed, GetParam().performed);
  EXPECT_TRUE(pacing.idle());
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, CommandPacingTest,
    ::testing::Values(
        Burst{"OnePress", "t", {"togglePlay:"}},
        // The first at once; of the three after it, two cancel out.
        Burst{"EvenPresses", "tttt", {"togglePlay:", "togglePlay:"}},
        Burst{"OddPresses", "ttttttt", {"togglePlay:"}},
        Burst{"SkipsAddUp", "nnpn", {"goRight:", "goRight:"}},
        Burst{"SkipsCancelOut", "nnp", {"goRight:"}},
        Burst{"SkipsAreBounded", std::string(100, 'p'),
              std::vector<std::string>(CommandPacing::maxWaitingSkips + 1, "goLeft:")},
        // Each kind has its own pace: a skip right after a press is not held up by it.
        Burst{"KindsApart", "tn", {"togglePlay:", "goRight:"}}),
    [](const auto& row) { return row.param.name; });

TEST_F(CommandPacingTest, aFloodReachesThePlayerAFewTimesASecond) {
  // 20 presses a second for 6 s, each the one of its burst.
  for (int i = 0; i < 120; ++i) {
    press(i % 3 == 0 ? "t" : "n");
    loop->advance(0.05);
  }
  loop->advance(10.0);
  // Each kind at most once per spacing, and the skips still waiting at the end.
  const double most =
      2 * (6.0 / CommandPacing::defaultSpacing + 1) + CommandPacing::maxWaitingSkips;
  EXPECT_LE(static_cast<double>(performed.size()), most);
  EXPECT_GE(performed.size(), 12u) << "commands dropped rather than paced";
}

TEST_F(CommandPacingTest, aPressSoonAfterAnotherWaitsItsTurn) {
  press("n");
  loop->advance(0.1);
  press("n");
  EXPECT_EQ(performed.size(), 1u);
  loop->advance(0.1);
  EXPECT_EQ(performed.size(), 1u) << "a second skip within 250 ms";
  loop->advance(0.1);
  EXPECT_EQ(performed.size(), 2u);
  loop->advance(5.0);
  press("n");
  EXPECT_EQ(performed.size(), 3u) << "a lone press after a pause is performed at once";
}

}  // namespace
