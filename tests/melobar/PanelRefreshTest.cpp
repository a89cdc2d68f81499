// The panel's refresh: texts and their colours, the slider, the play/pause glyph, the refresh
// timer while shown, and the artwork addresses it downloads.

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "LoopbackHttpServer.h"
#include "NotificationRecorder.h"
#include "PanelTest.h"
#include "PngWriter.h"
#include "panel/ArtworkLoader.h"
#include "platform/ui/Color.h"

using namespace std::chrono_literals;

namespace {

TEST_F(PanelTest, NoAnswerShowsGreyPlaceholdersTheDefaultImageAndThePlaySign) {
  player->setRunning(false);
  open();
  EXPECT_EQ(label("artist").stringValue(), "Artist");
  EXPECT_EQ(label("artist").textColor(), platform::ui::Color::gray());
  EXPECT_EQ(label("title").stringValue(), "Title");
  EXPECT_EQ(label("title").textColor(), platform::ui::Color::gray());
  ASSERT_NE(controller->defaultImageForTesting(), nullptr) << "the placeholder of the interface";
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());
  EXPECT_EQ(slider().doubleValue(), 0.0);
  EXPECT_EQ(button("playPause").title(), "\u25B6\uFE0E");
  EXPECT_EQ(label("leftTime").stringValue(), "00:00");
  EXPECT_EQ(label("rightTime").stringValue(), "00:00");
}

TEST_F(PanelTest, AnswersShowInTheDefaultColourAndThePauseSignWhilePlaying) {
  player->setRunning(false);
  open();
  player->setRunning(true);
  playerShows("A", "", PlayerState::playing);
  post();
  EXPECT_EQ(label("artist").stringValue(), "A");
  EXPECT_EQ(label("artist").textColor(), std::nullopt);
  EXPECT_EQ(label("title").stringValue(), "") << "an empty title is a present answer";
  EXPECT_EQ(label("title").textColor(), std::nullopt);
  EXPECT_EQ(button("playPause").title(), "\U0001F062\U0001F062");
}

// Hover buttons come from the interface as CustomButtons, invisible until the pointer is over
// them; play/pause is an ordinary button, always shown.
TEST_F(PanelTest, TheInterfaceMakesHoverButtonsOfPreviousNextAndQuit) {
  for (const char* id : {"previous", "next", "quit"}) {
    EXPECT_EQ(button(id).alphaValue(), 0.0) << id;
    EXPECT_EQ(button(id).trackingAreas().size(), 1u) << id;
  }
  EXPECT_EQ(button("playPause").alphaValue(), 1.0);
  EXPECT_TRUE(button("playPause").trackingAreas().empty());
}

struct SliderRow {
  const char* name;
  const char* position;  // seconds
  const char* duration;  // milliseconds
  double expected;
};

class SliderFloorTest : public PanelTest, public ::testing::WithParamInterface<SliderRow> {};

TEST_P(SliderFloorTest, ShowsWholePercentRoundedDown) {
  player->answerText(positionCommand, GetParam().position);
  player->answerText(durationCommand, GetParam().duration);
  open();
  EXPECT_EQ(slider().doubleValue(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fractions, SliderFloorTest,
                         ::testing::Values(SliderRow{"Fraction0_376", "37.6", "100000", 37.0},
                                           SliderRow{"Fraction0_999", "99.9", "100000", 99.0},
                                           SliderRow{"Fraction1", "100", "100000", 100.0},
                                           SliderRow{"Fraction0", "0", "100000", 0.0},
                                           SliderRow{"NoDuration", "12", "0", 0.0}),
                         [](const auto& row) { return row.param.name; });

TEST_F(PanelTest, WhileShownItPostsEveryPointEightSecondsAndRefreshesOnEveryPost) {
  NotificationRecorder posts(InternalNotification::key());
  open();
  EXPECT_TRUE(posts.senders().empty()) << "opening refreshes directly, without a post";
  loop->advance(0.8);
  ASSERT_EQ(posts.senders().size(), 1u);
  EXPECT_EQ(posts.senders()[0], controller.get());

  playerShows("New", "Song", PlayerState::paused);
  loop->advance(0.8);
  EXPECT_EQ(label("artist").stringValue(), "New");
  EXPECT_EQ(button("playPause").title(), "\u25B6\uFE0E");

  close();
  player->clearLog();
  post();
  loop->advance(5.0);
  EXPECT_TRUE(player->playerCommands().empty()) << "hidden: no refresh from anyone's post";
  EXPECT_EQ(posts.senders().size(), 3u) << "the timer stopped with the panel";
}

// Every refresh asks for the artwork address twice, then artist, title, fraction, the times
// and the state.
TEST_F(PanelTest, ARefreshAsksThePlayerInOrder) {
  player->answerText(durationCommand, "1000");
  open();
  const std::vector<std::string> expected{artworkCommand,  artworkCommand,  artistCommand,
                                          titleCommand,    durationCommand, positionCommand,
                                          positionCommand, durationCommand, stateCommand};
  EXPECT_EQ(player->playerCommands(), expected);
}

class ArtworkAddressTest : public PanelTest {
 protected:
  ArtworkAddressTest() {
    server.route("/a.png", HttpReply{200, {{"Content-Type", "image/png"}}, pngBytes()});
    server.route("/b.png", HttpReply{200, {{"Content-Type", "image/png"}}, pngBytes()});
  }
  static std::string pngBytes() {
    std::ifstream in(std::string(MELOBAR_TEST_FIXTURES) + "/wide-red.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string tallPngBytes() {
    std::ifstream in(std::string(MELOBAR_TEST_FIXTURES) + "/tall-blue.png", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void artworkAt(const std::optional<std::string>& address) { answer(artworkCommand, address); }
  // A download in flight holds the view; otherwise only its superview and this count do.
  long viewHolders() { return artwork().shared_from_this().use_count(); }
  bool downloadsDone() { return viewHolders() == 2; }
  // Refreshes and lets every download that started finish.
  void refresh() {
    post();
    ASSERT_TRUE(pumpUntil([&] { return downloadsDone(); }));
  }

  LoopbackHttpServer server;
};

TEST_F(ArtworkAddressTest, EachNewAddressIsDownloadedOnce) {
  artworkAt(server.url("/a.png"));
  open();
  ASSERT_TRUE(pumpUntil([&] { return downloadsDone(); }));
  ASSERT_NE(artwork().image(), nullptr);
  EXPECT_EQ(artwork().image()->width(), 4) << "the downloaded picture";
  refresh();
  refresh();
  EXPECT_EQ(server.requestCount("/a.png"), 1) << "the same address on later refreshes";

  artworkAt(std::nullopt);
  refresh();
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());

  EXPECT_EQ(controller->lastArtworkUrlForTesting(), "") << "the address is forgotten";

  // A after a track without artwork: loaded again, not left on the placeholder.
  artworkAt(server.url("/a.png"));
  refresh();
  EXPECT_EQ(server.requestCount("/a.png"), 2);
  ASSERT_NE(artwork().image(), controller->defaultImageForTesting());
  EXPECT_EQ(artwork().image()->width(), 4);

  artworkAt(server.url("/b.png"));
  refresh();
  EXPECT_EQ(server.requestCount("/b.png"), 1);
  close();
  open();
  EXPECT_EQ(server.requestCount("/b.png"), 1) << "reopening loads nothing again";
  EXPECT_EQ(controller->lastArtworkUrlForTesting(), server.url("/b.png"));
}

// An address over 1 MiB (a picture inlined as data:) is not loaded: the placeholder shows over
// the earlier picture, and one line says why, however many refreshes see it.
TEST_F(ArtworkAddressTest, AnAddressOverOneMiBShowsThePlaceholderWithOneLine) {
  artworkAt(server.url("/a.png"));
  open();
  ASSERT_TRUE(pumpUntil([&] { return downloadsDone(); }));
  ASSERT_NE(artwork().image(), controller->defaultImageForTesting());
  ::testing::internal::CaptureStderr();
  artworkAt("data:image/png;base64," + std::string(maxArtworkAddressBytes, 'A'));
  refresh();
  refresh();
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("over 1 MiB"), std::string::npos) << errors;
  // Just under the bound: loaded (a data: address that is no picture empties the view).
  artworkAt("data:," + std::string(maxArtworkAddressBytes - 6, 'A'));
  refresh();
  EXPECT_EQ(artwork().image(), nullptr);
}

// A picture that arrives after the panel has moved on to another address, or to none, is not
// shown: the quicker later download stays, and so does the placeholder.
TEST_F(ArtworkAddressTest, APictureForAnAddressNoLongerWantedIsDropped) {
  server.route("/slow.png", HttpReply{200, {}, pngBytes(), 400ms});
  server.route("/tall.png", HttpReply{200, {}, tallPngBytes()});
  artworkAt(server.url("/slow.png"));
  open();
  artworkAt(server.url("/tall.png"));
  refresh();
  EXPECT_EQ(server.requestCount("/slow.png"), 1);
  ASSERT_NE(artwork().image(), nullptr);
  EXPECT_EQ(artwork().image()->width(), 2) << "the slow picture of the earlier address won";

  artworkAt(server.url("/slow.png"));
  post();
  artworkAt(std::nullopt);
  refresh();
  EXPECT_EQ(server.requestCount("/slow.png"), 2);
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting())
      << "a picture came in over the placeholder of a track without artwork";
}

// A picture over the decoder's limits shows the placeholder; one that is only big is scaled
// to what the view shows (twice its points), on the loader's worker.
TEST_F(ArtworkAddressTest, AHugePictureIsScaledDownAndOneTooLargeShowsThePlaceholder) {
  const auto plain = [](std::uint32_t, std::uint32_t) { return 0x3060A0FFu; };
  const platform::Bytes big = encodePng(3000, 1500, false, plain);
  const platform::Bytes tooLarge = encodePng(8192, 4096, true, plain);  // held whole: too many
  server.route("/big.png", HttpReply{200, {}, std::string(big.begin(), big.end())});
  server.route("/huge.png", HttpReply{200, {}, std::string(tooLarge.begin(), tooLarge.end())});
  artworkAt(server.url("/big.png"));
  open();
  ASSERT_TRUE(pumpUntil([&] { return downloadsDone(); }));
  ASSERT_NE(artwork().image(), nullptr);
  const double side = artwork().frame().size.width * 2.0;
  EXPECT_EQ(artwork().image()->width(), static_cast<int>(side));
  EXPECT_EQ(artwork().image()->height(), static_cast<int>(side / 2.0));

  artworkAt(server.url("/huge.png"));
  refresh();
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());
}

TEST_F(ArtworkAddressTest, AnEmptyOrInvalidAddressStartsNoDownloadAndKeepsThePicture) {
  artworkAt("");
  open();
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());
  EXPECT_TRUE(downloadsDone()) << "no download holds the view";

  artworkAt("not a url");
  post();
  EXPECT_EQ(artwork().image(), controller->defaultImageForTesting());
  EXPECT_EQ(controller->lastArtworkUrlForTesting(), "not a url");
}

}  // namespace
