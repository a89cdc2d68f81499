#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "CompletionRecorder.h"
#include "LoopbackHttpServer.h"
#include "platform/UrlSession.h"

using platform::UrlSession;
using Code = platform::UrlError::Code;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// 1000 bytes at 10 bytes a second: far longer than any test waits.
HttpReply slowReply() {
  HttpReply reply{200, {{"Content-Type", "image/png"}}, std::string(1000, 's')};
  reply.trickleBytes = 1;
  reply.trickleInterval = milliseconds(100);
  return reply;
}

class UrlSessionShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.route("/slow", slowReply()); }

  // Starts a slow transfer and waits until the server is sending it.
  void startSlowTransfer(UrlSession& session, CompletionRecorder& recorder) {
    const int before = server_.requestCount("/slow");
    session.dataTask(server_.url("/slow"), recorder.completion());
    ASSERT_TRUE(server_.waitForRequests("/slow", before + 1, seconds(10)));
  }

  LoopbackHttpServer server_;
};

TEST_F(UrlSessionShutdownTest, ShutdownCancelsASlowTransferWithoutWaitingForIt) {
  CompletionRecorder slow;
  CompletionRecorder queued;
  UrlSession session;
  startSlowTransfer(session, slow);
  session.dataTask("data:,queued", queued.completion());

  const auto started = std::chrono::steady_clock::now();
  session.shutdown();
  // A deadline, not a speed figure: waiting for the body would take 100 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(5));

  // Shutdown has joined the worker, so the completion has already run.
  ASSERT_EQ(slow.calls(), 1);
  const auto call = slow.wait(milliseconds(0));
  ASSERT_TRUE(call && call->error);
  EXPECT_EQ(call->error->code, Code::Cancelled);
  EXPECT_FALSE(call->data);
  EXPECT_NE(call->thread, std::this_thread::get_id());
  EXPECT_EQ(queued.calls(), 1);
}

TEST_F(UrlSessionShutdownTest, TasksAfterShutdownAreCancelledOnAWorker) {
  UrlSession session;
  session.shutdown();
  CompletionRecorder late;
  session.dataTask("data:,late", late.completion());
  const auto call = late.wait();
  ASSERT_TRUE(call && call->error);
  EXPECT_EQ(call->error->code, Code::Cancelled);
  EXPECT_NE(call->thread, std::this_thread::get_id());
  session.shutdown();  // a second shutdown is harmless
  EXPECT_EQ(late.calls(), 1);
}

TEST_F(UrlSessionShutdownTest, ACompletionMayShutDownItsOwnSession) {
  CompletionRecorder slow;
  CompletionRecorder after;
  auto session = std::make_unique<UrlSession>();
  startSlowTransfer(*session, slow);
  session->dataTask("data:,stop", [&](auto, auto, auto) { session->shutdown(); });
  const auto call = slow.wait();
  ASSERT_TRUE(call && call->error);
  EXPECT_EQ(call->error->code, Code::Cancelled);
  session->dataTask("data:,after", after.completion());
  ASSERT_TRUE(after.wait());
  EXPECT_EQ(after.wait()->error->code, Code::Cancelled);
  session.reset();
}

// The shared session is destroyed with the statics at exit; a transfer still running then must
// be cancelled, its completion run, and the process end without hanging.
TEST(SharedUrlSessionTest, ShutsDownAtExitMidTransfer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::alarm(20);  // a hang at exit dies of SIGALRM and fails the test
        // Statics made before the shared session outlive it; the check runs after its end.
        static CompletionRecorder slow;
        static LoopbackHttpServer server;
        server.route("/slow", slowReply());
        std::atexit([] {
          const auto call = slow.wait(milliseconds(0));
          std::_Exit(
              call && call->error && call->error->code == Code::Cancelled && slow.calls() == 1 ? 0
                                                                                               : 3);
        });
        UrlSession::shared().dataTask(server.url("/slow"), slow.completion());
        if (!server.waitForRequests("/slow", 1, seconds(10))) {
          std::_Exit(4);
        }
        std::exit(5);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(&UrlSession::shared(), &UrlSession::shared());
}

}  // namespace
