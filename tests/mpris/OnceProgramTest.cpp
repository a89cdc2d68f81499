// `melobar --once` as bars that poll a command run it, against players on a private bus: it
// prints what the player found at start says, once that player has answered, and exits 0.
#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kIconJson = R"({"title":null,"image":"StatusBarButtonImage"})";

// The one line a --once run prints, and its exit status.
struct OnceRun {
  std::optional<std::string> line;
  std::optional<std::string> more;
  std::optional<int> status;
};

OnceRun runOnce(std::vector<std::string> options) {
  options.insert(options.begin(), MELOBAR_PROGRAM);
  options.push_back("--once");
  ChildProcess program(options, ChildProcess::Output::Capture);
  OnceRun run;
  run.line = program.readLine(seconds(5));
  run.more = program.readLine(seconds(1));
  run.status = program.waitForExit(seconds(5));
  return run;
}

struct FormatRow {
  const char* name;
  const char* format;
  const char* line;
};

class OnceWithMpvTest : public MprisBusTest, public ::testing::WithParamInterface<FormatRow> {};

TEST_P(OnceWithMpvTest, PrintsThePlayingTrackAndExitsZero) {
  MpvPlayer mpv({{"Harbour Lights", "Nora Vale", 60}}, bus.folder());
  ASSERT_TRUE(pumpUntil(
      [] {
        return outputOf({"playerctl", "--player=mpv", "metadata", "xesam:title"}) ==
               "Harbour Lights";
      },
      seconds(10)));
  const OnceRun run = runOnce({std::string("--format=") + GetParam().format});
  EXPECT_EQ(run.line, GetParam().line);
  EXPECT_EQ(run.more, std::nullopt) << "one line only";
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, OnceWithMpvTest,
    ::testing::Values(
        FormatRow{"Text", "text", "Nora Vale - Harbour Lights "},
        FormatRow{"Json", "json", R"({"title":"Nora Vale - Harbour Lights ","image":null})"},
        FormatRow{"Waybar", "waybar",
                  R"({"text":"Nora Vale - Harbour Lights ","tooltip":"Nora Vale\nHarbour Lights",)"
                  R"("class":"playing","alt":"playing"})"}),
    [](const auto& row) { return std::string(row.param.name); });

class OnceProgramTest : public MprisBusTest {};

TEST_F(OnceProgramTest, WithNoPlayerTheIconLine) {
  const OnceRun run = runOnce({});
  EXPECT_EQ(run.line, kIconJson);
  EXPECT_EQ(run.status, 0);
}

// A player that takes its time still answers within the bound: shown. One that never answers
// is given up after the bound: the icon, and the run still ends.
TEST_F(OnceProgramTest, ASlowPlayerIsWaitedForAndAHungOneGivenUp) {
  FakeMprisPlayer slow("slow");
  slow.setMetadata({{"xesam:title", sdbus::Variant(std::string("Late Song"))},
                    {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})}});
  slow.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  slow.setDelay(milliseconds(400));
  OnceRun run = runOnce({"--player", "slow"});
  EXPECT_EQ(run.line, R"({"title":"Ann - Late Song ","image":null})");
  EXPECT_EQ(run.status, 0);

  slow.hang(true);
  run = runOnce({"--player", "slow"});
  EXPECT_EQ(run.line, kIconJson);
  EXPECT_EQ(run.status, 0);
  slow.hang(false);
}

// With several players, the one the bar follows: the playing one, whoever appeared first.
TEST_F(OnceProgramTest, ThePlayingOneOfSeveral) {
  FakeMprisPlayer paused("first");
  paused.setMetadata({{"xesam:title", sdbus::Variant(std::string("Paused Song"))},
                      {"xesam:artist", sdbus::Variant(std::string("Bo"))}});
  FakeMprisPlayer playing("second");
  playing.setMetadata({{"xesam:title", sdbus::Variant(std::string("Playing Song"))},
                       {"xesam:artist", sdbus::Variant(std::string("Cy"))}});
  playing.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  const OnceRun run = runOnce({"--format=text"});
  EXPECT_EQ(run.line, "Cy - Playing Song ");
  EXPECT_EQ(run.status, 0);
}

}  // namespace
