// melobar --notify end to end: mpv changing tracks on a private bus, and a stand-in
// notification server there that prints each Notify call it gets.
#include <filesystem>

#include "FakeMprisPlayer.h"
#include "LoopbackHttpServer.h"
#include "MprisTestSupport.h"
#include "MpvPlayer.h"
#include "PngWriter.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One refresh tick of the status item: every change shows within it.
constexpr milliseconds kTick(5000);

// A field of one of the server's JSON lines: the text of a string (escapes left as they are),
// or the raw text of a number or null.
std::string field(const std::string& line, const std::string& name) {
  // The key is matched with its quotes, colon and one following space, the way Python's json.dumps
  // writes it by default. Another spacing in the server's output would make each field look
  // missing.
  const std::string key = "\"" + name + "\": ";
  auto at = line.find(key);
  if (at == std::string::npos) {
    // A marker in place of an empty text, so a failed comparison names the field that was absent.
    return "<no " + name + ">";
  }
  at += key.size();
  // Numbers and null run up to the next comma or closing brace: from "replaces_id": 0, the result
  // is "0".
  if (line[at] != '"') {
    return line.substr(at, line.find_first_of(",}", at) - at);
  }
  std::string text;
  for (auto i = at + 1; i < line.size() && line[i] != '"'; ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      text += line[i];
      ++i;
    }
    text += line[i];
  }
  return text;
}

// Runs the program and the notification server as child processes and judges them by the lines
// they print. Nothing starts by itself: a test starts the server before the program, so that the
// first notification finds it, or leaves it out to see what happens without one.
class NotifyProgramTest : public MprisBusTest {
 protected:
  void startServer() {
    const auto script = std::filesystem::path(MELOBAR_TEST_SUPPORT_DIR) / "notification_daemon.py";
    server = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/python3", script.string()},
        ChildProcess::Output::Capture);
    // Waiting for this line makes sure the server is up before the program starts, and takes the
    // line out of the way of the notifications read later.
    ASSERT_EQ(server->readLine(seconds(10)), "ready");
  }
  void startProgram() {
    // Both output streams are captured: the bar's lines are read with readLine, the complaints
    // with readErrorLine.
    program = std::make_unique<ChildProcess>(
        std::vector<std::string>{MELOBAR_PROGRAM, "--headless", "--format=text", "--notify"},
        ChildProcess::Output::CaptureBoth);
  }
  bool lineWithin(const std::string& wanted, milliseconds within) {
    // One deadline covers all lines read: if another line comes after 2 s of 5, the wanted one has
    // 3 s left. Lines passed over are used up and can't be found by a later call.
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (before(deadline)) {
      const auto line = program->readLine(
          std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now()));
      // No line came in the time that was left, so there is nothing more to wait for.
      if (!line)
        break;
      if (*line == wanted)
        return true;
    }
    return false;
  }
  static void control(std::vector<std::string> arguments) {
    // Two entries go in front, which makes arguments[2] in the message below the subcommand, such
    // as "pause". A failed ASSERT leaves only this helper; the calling test is marked as failed
    // but goes on.
    arguments.insert(arguments.begin(), {"playerctl", "--player=mpv"});
    ASSERT_TRUE(outputOf(arguments)) << arguments[2] << " failed";
  }
  // Asks mpv through playerctl, as the program isn't running yet. Once the title is there, the
  // program finds a track at its start.
  void waitForTitle(const std::string& title) {
    ASSERT_TRUE(pumpUntil(
        [&] {
          return outputOf({"playerctl", "--player=mpv", "metadata", "xesam:title"}) == title;
        },
        seconds(10)));
  }

  std::unique_ptr<ChildProcess> server;
  std::unique_ptr<ChildProcess> program;
};

TEST_F(NotifyProgramTest, EachNewTrackReplacesTheLastNotificationAndPauseOrSeekGiveNone) {
  startServer();
  MpvPlayer mpv({{"First Song", "The Band", 60, "Low Tide"}, {"Second Song", "Other Artist", 60}},
                bus.folder());
  waitForTitle("First Song");
  startProgram();

  const auto first = server->readLine(kTick);
  ASSERT_TRUE(first) << "no notification for the track playing at start";
  EXPECT_EQ(field(*first, "app_name"), "Melobar");
  EXPECT_EQ(field(*first, "summary"), "First Song");
  EXPECT_EQ(field(*first, "body"), "The Band\\nLow Tide");
  EXPECT_EQ(field(*first, "image_path"), mpv.coverUrl());
  // Zero asks the server for a new notification; any other value names the one to replace.
  EXPECT_EQ(field(*first, "replaces_id"), "0");
  // The trailing space is part of the bar's text, and lineWithin compares whole lines.
  ASSERT_TRUE(lineWithin("The Band - First Song ", kTick));

  // Pause and seek are news the program refreshes on; neither is a new track. Any
  // notification they gave would come before the next track's.
  control({"pause"});
  control({"position", "20"});
  control({"play"});
  control({"position", "5"});
  control({"next"});
  const auto second = server->readLine(kTick);
  ASSERT_TRUE(second) << "no notification for the next track";
  EXPECT_EQ(field(*second, "summary"), "Second Song") << *second;
  EXPECT_EQ(field(*second, "body"), "Other Artist");
  EXPECT_EQ(field(*second, "replaces_id"), field(*first, "id")) << "stacked, not replaced";
  ASSERT_TRUE(lineWithin("Other Artist - Second Song ", kTick));

  control({"previous"});
  const auto third = server->readLine(kTick);
  ASSERT_TRUE(third) << "no notification on going back";
  EXPECT_EQ(field(*third, "summary"), "First Song");
  // Still the id of the first: a replacement keeps the id of the notification it replaces, so the
  // same one serves for every track.
  EXPECT_EQ(field(*third, "replaces_id"), field(*first, "id"));
  program->stop();
}

TEST_F(NotifyProgramTest, WithoutANotificationServerOneLineSaysSoOnceAndTheBarGoesOn) {
  // startServer isn't called here, so each of the three tracks below brings a notification that
  // can't be delivered.
  MpvPlayer mpv({{"First Song", "The Band", 60}, {"Second Song", "Other Artist", 60}},
                bus.folder());
  waitForTitle("First Song");
  startProgram();
  ASSERT_TRUE(lineWithin("The Band - First Song ", kTick));
  control({"next"});
  ASSERT_TRUE(lineWithin("Other Artist - Second Song ", kTick));
  control({"previous"});
  ASSERT_TRUE(lineWithin("The Band - First Song ", kTick));

  // The loop ends only after 1.5 s without an error line, so a second complaint that comes late is
  // counted too.
  std::vector<std::string> errors;
  while (auto line = program->readErrorLine(milliseconds(1500))) errors.push_back(*line);
  ASSERT_EQ(errors.size(), 1u) << "one line for three tracks without a server";
  // rfind with position 0 can match only at the start, which makes this a prefix test. The reason
  // given inside the parentheses is left open.
  EXPECT_EQ(errors[0].rfind("melobar: no desktop notification shown (", 0), 0u) << errors[0];
  EXPECT_TRUE(program->running());
  program->stop();
}

TEST_F(NotifyProgramTest, ArtworkOverHttpIsSentAsPixelsAtMostAQuarterKilopixelWide) {
  LoopbackHttpServer artwork;
  // One picture wider than the limit of 256 pixels and one well below it, each in a single colour,
  // as only their sizes are checked.
  const platform::Bytes wide = encodePng(600, 300, false, [](auto, auto) { return 0xff0000ffu; });
  const platform::Bytes small = encodePng(40, 30, false, [](auto, auto) { return 0x00ff00ffu; });
  artwork.route(
      "/wide.png",
      HttpReply{200, {{"Content-Type", "image/png"}}, std::string(wide.begin(), wide.end())});
  artwork.route(
      "/small.png",
      HttpReply{200, {{"Content-Type", "image/png"}}, std::string(small.begin(), small.end())});
  // A reply that is no picture: the notification must still come, only without an image.
  artwork.route("/gone.png", HttpReply{404, {{"Content-Type", "text/html"}}, "<h1>gone</h1>"});
  startServer();
  FakeMprisPlayer player("fake");
  player.setProperty("PlaybackStatus", sdbus::Variant(std::string("Playing")));
  const auto track = [&](const std::string& title, const std::string& path) {
    return FakeMprisPlayer::Metadata{
        {"xesam:title", sdbus::Variant(title)},
        {"xesam:artist", sdbus::Variant(std::vector<std::string>{"Ann"})},
        {"mpris:artUrl", sdbus::Variant(artwork.url(path))}};
  };
  // Set before the program starts, so this is the track it finds; the later rows are changes it
  // sees while running.
  player.setMetadata(track("Wide", "/wide.png"));
  startProgram();

  struct Row {
    const char* title;
    const char* path;
    const char* size;  // as the server prints it
  };
  // 600x300 is scaled by 256/600 to 256x128, keeping its shape, while 40x30 is not enlarged.
  // "null" is how a missing image is printed.
  const Row rows[] = {{"Wide", "/wide.png", "256x128"},
                      {"Small", "/small.png", "40x30"},
                      {"Gone", "/gone.png", "null"}};
  for (const Row& row : rows) {
    // The std::string makes this compare the texts; two const char pointers would be compared by
    // address.
    if (row.title != std::string("Wide")) {
      player.setMetadata(track(row.title, row.path), true);
    }
    const auto shown = server->readLine(kTick);
    ASSERT_TRUE(shown) << "no notification for " << row.title;
    EXPECT_EQ(field(*shown, "summary"), row.title);
    EXPECT_EQ(field(*shown, "image_size"), row.size) << row.title;
    // No path is passed on for artwork from HTTP, even when fetching it failed; for mpv's cover
    // above, the path is what is sent.
    EXPECT_EQ(field(*shown, "image_path"), "null") << row.title;
  }
  program->stop();
}

}  // namespace
