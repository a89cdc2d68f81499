// --text-format, --max-length and --ignore-player through the program, against mpv and the
// tests' own player on a private bus.
#include <stdlib.h>

#include <filesystem>

#include "FakeMprisPlayer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Metadata = FakeMprisPlayer::Metadata;

constexpr const char* kIconJson = R"({"title":null,"image":"StatusBarButtonImage"})";
constexpr const char* kIconWaybar =
    "{\"text\":\"\u266A\",\"tooltip\":\"\",\"class\":\"none\",\"alt\":\"none\"}";

// The commands of the README, the manual page and docs/bars.md, as written there.
constexpr const char* kOnceCommand =
    "melobar --once --format=text --text-format '{title} by {artist}'";
constexpr const char* kWaybarRecipe =
    "melobar --headless --format=waybar --text-format '{title} \u00B7 {artist} \u00B7 {album}' "
    "--max-length 32";
constexpr const char* kWaybarExample =
    "melobar --headless --format=waybar --text-format '{title} \u00B7 {artist}' --max-length 40";
constexpr const char* kNoBrowsers =
    "melobar --headless --ignore-player firefox --ignore-player chromium";

// A command line run by the shell, as a bar runs it, with the built melobar first in PATH.
std::unique_ptr<ChildProcess> shellCommand(const char* command) {
  const std::string folder = std::filesystem::path(MELOBAR_PROGRAM).parent_path().string();
  const char* path = getenv("PATH");
  const std::string searched = folder + ":" + (path != nullptr ? path : "/usr/bin:/bin");
  return std::make_unique<ChildProcess>(
      std::vector<std::string>{"env", "PATH=" + searched, "sh", "-c", command},
      ChildProcess::Output::Capture);
}

std::optional<std::string> onceLine(std::vector<std::string> options) {
  options.insert(options.begin(), MELOBAR_PROGRAM);
  options.push_back("--once");
  ChildProcess program(options, ChildProcess::Output::Capture);
  auto line = program.readLine(seconds(5));
  EXPECT_EQ(program.waitForExit(seconds(5)), 0);
  return line;
}

// The first line that is not the launch's icon (printed before a player has answered).
std::optional<std::string> firstTrackLine(ChildProcess& program, const char* iconLine = kIconJson) {
  std::optional<std::string> line;
  do {
    line = program.readLine(seconds(5));
  } while (line && *line == iconLine);
  return line;
}

class TextFormatProgramTest : public MprisBusTest {
 protected:
  void startMpv(bool withAlbum) {
    MpvPlayer::Track track{"Harbour Lights", "Nora Vale", 60};
    if (withAlbum) {
      track.album = "Low Tide";
    }
    mpv = std::make_unique<MpvPlayer>(std::vector<MpvPlayer::Track>{track}, bus.folder());
    ASSERT_TRUE(pumpUntil(
        [] {
          return outputOf({"playerctl", "--player=mpv", "metadata", "xesam:title"}) ==
                 "Harbour Lights";
        },
        seconds(10)));
  }

  std::unique_ptr<MpvPlayer> mpv;
};

TEST_F(TextFormatProgramTest, TheTemplateShapesTheTextOfMpvsTrack) {
  startMpv(true);
  EXPECT_EQ(onceLine({"--format=text", "--text-format", "{title} by {artist}"}),
            "Harbour Lights by Nora Vale");
  EXPECT_EQ(onceLine({"--format=text", "--text-format", "{album}: {title} ({player}, {status})"}),
            "Low Tide: Harbour Lights (mpv, playing)");
  // Every format prints the item's text; Waybar's tool tip keeps the names in full.
  EXPECT_EQ(onceLine({"--text-format", "{{{title}}}", "--max-length=9"}),
            "{\"title\":\"{Harbour\u2026\",\"image\":null}");
  EXPECT_EQ(onceLine({"--format=waybar", "--text-format", "{title}"}),
            R"({"text":"Harbour Lights","tooltip":"Nora Vale\nHarbour Lights",)"
            R"("class":"playing","alt":"playing"})");
}

struct DocumentedRow {
  const char* name;
  const char* command;
  const char* iconLine;  // skipped: the launch's, before the player has answered
  const char* line;
};

class DocumentedCommandTest : public TextFormatProgramTest,
                              public ::testing::WithParamInterface<DocumentedRow> {};

TEST_P(DocumentedCommandTest, ShowsMpvsTrack) {
  startMpv(true);
  auto program = shellCommand(GetParam().command);
  EXPECT_EQ(firstTrackLine(*program, GetParam().iconLine), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DocumentedCommandTest,
    ::testing::Values(
        DocumentedRow{"Once", kOnceCommand, "", "Harbour Lights by Nora Vale"},
        // 31 characters and the ellipsis: the middle dots are two bytes each, one character.
        DocumentedRow{"WaybarRecipe", kWaybarRecipe, kIconWaybar,
                      "{\"text\":\"Harbour Lights \u00B7 Nora Vale \u00B7 Lo\u2026\","
                      "\"tooltip\":\"Nora Vale\\nHarbour Lights\",\"class\":\"playing\","
                      "\"alt\":\"playing\"}"},
        DocumentedRow{"WaybarExample", kWaybarExample, kIconWaybar,
                      "{\"text\":\"Harbour Lights \u00B7 Nora Vale\","
                      "\"tooltip\":\"Nora Vale\\nHarbour Lights\",\"class\":\"playing\","
                      "\"alt\":\"playing\"}"}),
    [](const auto& row) { return std::string(row.param.name); });

// Another player is playing too; mpv, the later to start, is the one followed by default.
TEST_F(TextFormatProgramTest, AnIgnoredPlayerIsNeverFollowed) {
  FakeMprisPlayer other("chromium.instance4242");
  other.setMetadata({{"xesam:title", sdbus::Variant(std::string("Amber Road"))},
                     {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Cy"})}});
  other.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  startMpv(false);

  ChildProcess program({MELOBAR_PROGRAM, "--headless", "--ignore-player", "mpv"},
                       ChildProcess::Output::Capture);
  EXPECT_EQ(firstTrackLine(program), R"({"title":"Cy - Amber Road ","image":null})");
  program.stop();

  // By the name's other forms: with the prefix, and without the instance suffix.
  EXPECT_EQ(onceLine({"--format=text", "--ignore-player", "org.mpris.MediaPlayer2.chromium"}),
            "Nora Vale - Harbour Lights ");
  EXPECT_EQ(onceLine({"--ignore-player", "mpv", "--ignore-player=chromium"}), kIconJson);
  // As the README shows it: browsers kept out.
  auto noBrowsers = shellCommand(kNoBrowsers);
  EXPECT_EQ(firstTrackLine(*noBrowsers), R"({"title":"Nora Vale - Harbour Lights ","image":null})");
  noBrowsers.reset();

  // {player} is the name as --player and --ignore-player take it.
  EXPECT_EQ(
      onceLine({"--format=text", "--ignore-player", "mpv", "--text-format", "{player}: {title}"}),
      "chromium: Amber Road");
}

}  // namespace
