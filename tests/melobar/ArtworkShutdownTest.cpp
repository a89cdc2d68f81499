// Termination while an artwork transfer trickles in: the end neither waits for the transfer nor
// touches the view once the main loop has stopped. Its own program: the shared loader stays shut
// down afterwards.

#include <chrono>
#include <memory>
#include <string>

#include "LoopbackHttpServer.h"
#include "ProgramTest.h"
#include "Watchdog.h"
#include "panel/ArtworkLoader.h"

using namespace std::chrono_literals;

namespace {

class ArtworkShutdownTest : public ProgramTest {};

TEST_F(ArtworkShutdownTest, TerminationDuringASlowTransferEndsAtOnce) {
  LoopbackHttpServer server;
  HttpReply slow{200, {{"Content-Type", "image/png"}}, std::string(4096, 'x')};
  slow.trickleBytes = 16;
  slow.trickleInterval = 200ms;  // a minute for the whole body
  server.route("/slow.png", slow);

  auto view = std::make_shared<platform::ui::ImageView>();
  const auto previous = std::make_shared<platform::Image>(1, 1, platform::Bytes{0, 0, 0, 255});
  view->setImage(previous);
  const auto url = Url::fromString(server.url("/slow.png"));
  ASSERT_TRUE(url);
  downloadImage(view, *url);
  ASSERT_TRUE(server.waitForRequests("/slow.png", 1, 5s));

  platform::ui::Application::shared().terminate(nullptr);
  ASSERT_TRUE(platform::RunLoop::main().isStopped());
  {
    const Watchdog watchdog(5s, "the URL loader's shutdown during a slow transfer");
    platform::UrlSession::shared().shutdown();
  }
  EXPECT_EQ(view->image(), previous);
  EXPECT_EQ(view.use_count(), 1) << "the cancelled completion has let the view go";
}

}  // namespace
