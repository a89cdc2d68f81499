// The program against players that write their names and tracks as real ones do: instance
// suffixes, playerctl's proxy, an empty artist, and a track change that passes through a
// moment of Stopped with empty Metadata (as Chromium's does).
#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;
using Metadata = FakeMprisPlayer::Metadata;

constexpr const char* kIconJson = R"({"title":null,"image":"StatusBarButtonImage"})";

Metadata track(const std::string& artist, const std::string& title) {
  return {{"xesam:title", sdbus::Variant(title)},
          {"xesam:artist", sdbus::Variant(std::vector<std::string>{artist})}};
}

std::string trackJson(const std::string& artist, const std::string& title) {
  return R"({"title":")" + artist + " - " + title + R"( ","image":null})";
}

void play(FakeMprisPlayer& player, const Metadata& metadata) {
  player.setMetadata(metadata);
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
}

std::optional<std::string> onceLine(std::vector<std::string> options) {
  options.insert(options.begin(), MELOBAR_PROGRAM);
  options.push_back("--once");
  ChildProcess program(options, ChildProcess::Output::Capture);
  auto line = program.readLine(seconds(5));
  EXPECT_EQ(program.waitForExit(seconds(5)), 0);
  return line;
}

class BusNamesProgramTest : public MprisBusTest {};

TEST_F(BusNamesProgramTest, ANamedPlayerIsFoundBehindItsInstanceSuffix) {
  FakeMprisPlayer celluloid("io.github.celluloid_player.Celluloid.instance-1");
  play(celluloid, track("Nora Vale", "Harbour Lights"));
  EXPECT_EQ(onceLine({"--player", "io.github.celluloid_player.Celluloid"}),
            trackJson("Nora Vale", "Harbour Lights"));
}

// playerctld repeats another player; alone on the bus it is no player at all.
TEST_F(BusNamesProgramTest, PlayerctldIsNeverFollowed) {
  FakeMprisPlayer proxy("playerctld");
  play(proxy, track("Nora Vale", "Harbour Lights"));
  EXPECT_EQ(onceLine({}), kIconJson);

  FakeMprisPlayer real("real");
  real.setMetadata(track("Bo", "Paused Song"));
  EXPECT_EQ(onceLine({"--format=text"}), "Bo - Paused Song ");
}

struct ArtistRow {
  const char* name;
  bool asList;  // [""] rather than ""
};

class EmptyArtistTest : public BusNamesProgramTest,
                        public ::testing::WithParamInterface<ArtistRow> {};

// The icon, and in Waybar's form no tool tip that starts with an empty line.
TEST_P(EmptyArtistTest, ShowsTheIcon) {
  FakeMprisPlayer player("chromium.instance4242");
  play(player, {{"xesam:title", sdbus::Variant(std::string("01 Amber Road.flac"))},
                {"xesam:artist", GetParam().asList ? sdbus::Variant(std::vector<std::string>{""})
                                                   : sdbus::Variant(std::string())}});
  EXPECT_EQ(onceLine({}), kIconJson);
  EXPECT_EQ(onceLine({"--format=waybar"}),
            "{\"text\":\"\u266A\",\"tooltip\":\"\",\"class\":\"none\",\"alt\":\"none\"}");
}

INSTANTIATE_TEST_SUITE_P(Artists, EmptyArtistTest,
                         ::testing::Values(ArtistRow{"EmptyText", false},
                                           ArtistRow{"ListOfEmptyText", true}),
                         [](const auto& row) { return std::string(row.param.name); });

// Chromium reports Stopped with empty Metadata for about 30 ms on every track change: the bar
// goes from one track to the next without the icon between. A stop that lasts shows it.
TEST_F(BusNamesProgramTest, AMomentOfStoppedBetweenTracksIsNotShownAStopThatLastsIs) {
  FakeMprisPlayer player("chromium.instance7");
  play(player, track("Ann", "First"));
  ChildProcess program({MELOBAR_PROGRAM, "--headless"}, ChildProcess::Output::Capture);
  const auto lineWithin = [&](milliseconds within) { return program.readLine(within); };
  std::optional<std::string> line;
  do {
    line = lineWithin(seconds(5));
  } while (line && *line == kIconJson);  // the launch's, before the player has answered
  ASSERT_EQ(line, trackJson("Ann", "First"));

  // Quiet for longer than the post period, so that the gap's news would go out at once.
  const auto quiet = [&] { EXPECT_EQ(lineWithin(milliseconds(500)), std::nullopt); };
  quiet();
  player.changeTrack(track("Ann", "Second"), milliseconds(30));
  EXPECT_EQ(lineWithin(seconds(5)), trackJson("Ann", "Second")) << "the gap was shown";

  quiet();
  player.changeTrack(track("Ann", "Third"), milliseconds(2000));
  EXPECT_EQ(lineWithin(seconds(5)), kIconJson) << "a lasting stop was not shown";
  EXPECT_EQ(lineWithin(seconds(5)), trackJson("Ann", "Third"));
  program.sendSignal(SIGTERM);
  EXPECT_EQ(program.waitForExit(seconds(5)), 0);
}

}  // namespace
