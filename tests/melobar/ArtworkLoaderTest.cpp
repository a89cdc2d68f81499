// The artwork loader against a loopback HTTP server: the picture is set on the main thread when
// the transfer ends, kept on failure, emptied by a body that is no image.

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "LoopbackHttpServer.h"
#include "ProgramTest.h"
#include "panel/ArtworkLoader.h"

using namespace std::chrono_literals;
using platform::ui::ImageView;

namespace {

// Reads the bytes unchanged, hence binary mode. A file that can't be opened gives an empty string
// and no error here.
std::string fixture(const char* name) {
  std::ifstream in(std::string(MELOBAR_TEST_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Notes the thread of every change to the view's picture.
class ThreadRecordingPeer final : public platform::ui::ViewPeer {
 public:
  explicit ThreadRecordingPeer(std::atomic<bool>& offMain) : offMain_(offMain) {}
  void viewChanged(platform::ui::View&, platform::ui::ViewChange change) override {
    // The flag is only ever raised, so one wrong change is enough to fail the test at its end. It
    // is atomic because the write it looks for comes from another thread.
    if (change == platform::ui::ViewChange::Content && !platform::RunLoop::main().isMainThread()) {
      offMain_ = true;
    }
  }

 private:
  std::atomic<bool>& offMain_;
};

// Every test starts with a 1x1 picture in the view, so a kept picture, a replaced one (width 4 or
// 2) and an emptied view (-1) can be told apart.
class ArtworkLoaderTest : public ProgramTest {
 protected:
  ArtworkLoaderTest() {
    server.route("/red.png",
                 HttpReply{200, {{"Content-Type", "image/png"}}, fixture("wide-red.png")});
    server.route("/blue.png",
                 HttpReply{200, {{"Content-Type", "image/png"}}, fixture("tall-blue.png")});
    view->setImage(previous);
    view->setPeer(std::make_unique<ThreadRecordingPeer>(changedOffMain));
  }
  ~ArtworkLoaderTest() override {
    EXPECT_FALSE(changedOffMain) << "the picture changed off the main thread";
  }

  // A failed ASSERT_TRUE leaves only this function, not the test that called it.
  void load(const std::string& path) {
    const auto url = Url::fromString(server.url(path));
    ASSERT_TRUE(url);
    downloadImage(view, *url);
  }
  // Every call's completion has run once the loader holds the view no longer.
  bool finished() { return view.use_count() == 1; }
  // Pumps the main loop while waiting, since the picture is set there; blocking this thread would
  // hold up the very change awaited.
  bool waitUntilFinished() {
    return pumpUntil([&] { return finished(); }, 10s);
  }
  int pictureWidth() { return view->image() ? view->image()->width() : -1; }

  LoopbackHttpServer server;
  // finished() counts the references to this pointer, so a test that kept a copy of it would never
  // see the transfer finish.
  const std::shared_ptr<ImageView> view = std::make_shared<ImageView>();
  const std::shared_ptr<platform::Image> previous =
      std::make_shared<platform::Image>(1, 1, platform::Bytes{0, 0, 0, 255});
  std::atomic<bool> changedOffMain{false};
};

TEST_F(ArtworkLoaderTest, AnImageReplacesThePictureWhenItArrives) {
  // The 300 ms delay leaves time for the two checks made before the reply arrives.
  server.route("/slow.png", HttpReply{200, {}, fixture("wide-red.png"), 300ms});
  load("/slow.png");
  EXPECT_EQ(view->image(), previous) << "the call returns before the transfer ends";
  EXPECT_FALSE(finished()) << "the transfer holds the view";
  ASSERT_TRUE(waitUntilFinished());
  EXPECT_EQ(pictureWidth(), 4);
}

TEST_F(ArtworkLoaderTest, NothingIsCachedEveryCallDownloadsAgain) {
  load("/red.png");
  ASSERT_TRUE(waitUntilFinished());
  // Put back so that a width of 4 can only come from the second transfer.
  view->setImage(previous);
  load("/red.png");
  ASSERT_TRUE(waitUntilFinished());
  EXPECT_EQ(server.requestCount("/red.png"), 2);
  EXPECT_EQ(pictureWidth(), 4) << "the second transfer set the picture again";
}

TEST_F(ArtworkLoaderTest, ABodyThatIsNoImageEmptiesTheView) {
  // The header claims a PNG, yet the view is emptied: the body decides, not the declared type.
  server.route("/page", HttpReply{200, {{"Content-Type", "image/png"}}, "<html>not found</html>"});
  load("/page");
  ASSERT_TRUE(waitUntilFinished());
  EXPECT_EQ(view->image(), nullptr);
}

TEST_F(ArtworkLoaderTest, AnyStatusWithABodyCounts) {
  // A 404 with a decodable body still sets the picture; the status is not looked at.
  server.route("/missing", HttpReply{404, {}, fixture("tall-blue.png")});
  load("/missing");
  ASSERT_TRUE(waitUntilFinished());
  EXPECT_EQ(pictureWidth(), 2);
}

TEST_F(ArtworkLoaderTest, AFailedTransferKeepsThePicture) {
  // Nothing listens on this port, so there is no body at all, unlike the reply that is no image.
  const auto url =
      Url::fromString("http://127.0.0.1:" + std::to_string(unusedLoopbackPort()) + "/cover.png");
  ASSERT_TRUE(url);
  downloadImage(view, *url);
  ASSERT_TRUE(waitUntilFinished());
  EXPECT_EQ(view->image(), previous);
}

TEST_F(ArtworkLoaderTest, OfTwoQuickCallsThePictureThatArrivesLastStays) {
  server.route("/late.png", HttpReply{200, {}, fixture("wide-red.png"), 400ms});
  load("/late.png");
  load("/blue.png");
  ASSERT_TRUE(pumpUntil([&] { return pictureWidth() == 2; }, 10s)) << "the quick one first";
  ASSERT_TRUE(waitUntilFinished());
  // The first call's reply comes 400 ms late and overwrites the second's: a newer call neither
  // cancels nor outranks an older one.
  EXPECT_EQ(pictureWidth(), 4);
  EXPECT_EQ(server.requestCount("/late.png"), 1);
  EXPECT_EQ(server.requestCount("/blue.png"), 1);
}

TEST_F(ArtworkLoaderTest, TheCompletionRunsOnAWorkerWithTheDataUnchanged) {
  // Starts as true so that the final check passes only if the completion has stored false.
  std::atomic<bool> onMain{true};
  std::atomic<std::size_t> size{0};
  std::atomic<bool> done{false};
  const auto url = Url::fromString(server.url("/red.png"));
  ASSERT_TRUE(url);
  getDataFromUrl(
      *url, [&](std::optional<platform::Bytes> data, std::optional<platform::UrlResponse> response,
                std::optional<platform::UrlError> error) {
        onMain = platform::RunLoop::main().isMainThread();
        size = data ? data->size() : 0;
        EXPECT_TRUE(response && response->statusCode == 200);
        EXPECT_FALSE(error);
        // Stored last: once the pump sees it, the values above are written and the completion no
        // longer needs the captured locals.
        done = true;
      });
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }, 10s));
  EXPECT_FALSE(onMain);
  EXPECT_EQ(size, fixture("wide-red.png").size());
}

}  // namespace
