// A libcurl multi handle that fails: every transfer under way ends with an error that names
// the failing call, no completion is lost or waited for in vain, and the session works again
// once libcurl does.
//
// libcurl is the peer here: this program's own curl_multi_perform and curl_multi_poll come
// before libcurl's in the dynamic linker's search, pass every call through, and fail the ones
// a test arms.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "CompletionRecorder.h"
#include "Fixtures.h"
#include "LoopbackHttpServer.h"
#include "platform/UrlSession.h"

namespace {

std::atomic<CURLMcode> performResult{CURLM_OK};
std::atomic<CURLMcode> pollResult{CURLM_OK};
std::atomic<int> failedPolls{0};

template <typename Function>
Function real(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) CURLMcode curl_multi_perform(CURLM* multi,
                                                                               int* running) {
  static const auto next = real<CURLMcode (*)(CURLM*, int*)>("curl_multi_perform");
  const CURLMcode armed = performResult.load();
  return armed != CURLM_OK ? armed : next(multi, running);
}

extern "C" __attribute__((visibility("default"))) CURLMcode curl_multi_poll(
    CURLM* multi, curl_waitfd* fds, unsigned count, int timeoutMs, int* ready) {
  static const auto next =
      real<CURLMcode (*)(CURLM*, curl_waitfd*, unsigned, int, int*)>("curl_multi_poll");
  const CURLMcode armed = pollResult.load();
  if (armed != CURLM_OK) {
    ++failedPolls;
    return armed;
  }
  return next(multi, fds, count, timeoutMs, ready);
}

namespace {

using Code = platform::UrlError::Code;
using platform::UrlSession;

class UrlMultiFailureTest : public ::testing::Test {
 protected:
  UrlMultiFailureTest() {
    // A body that takes 100 s: only a failure can end this transfer within a test's deadline.
    HttpReply slow{200, {{"Content-Type", "image/png"}}, std::string(1000, 's')};
    slow.trickleBytes = 1;
    slow.trickleInterval = std::chrono::milliseconds(100);
    server_.route("/slow", slow);
    server_.route("/text", HttpReply{200, {{"Content-Type", "text/plain"}}, "just text"});
  }
  ~UrlMultiFailureTest() override {
    performResult = CURLM_OK;
    pollResult = CURLM_OK;
  }

  // Once libcurl works again, a new transfer gets its body.
  void expectRecovery(UrlSession& session) {
    performResult = CURLM_OK;
    pollResult = CURLM_OK;
    CompletionRecorder text;
    session.dataTask(server_.url("/text"), text.completion());
    const auto call = text.wait();
    ASSERT_TRUE(call) << "no completion after libcurl recovered";
    ASSERT_FALSE(call->error) << call->error->message;
    EXPECT_EQ(asText(call->data.value()), "just text");
  }

  LoopbackHttpServer server_;
};

struct FailureRow {
  const char* name;
  std::atomic<CURLMcode>* armed;
  const char* call;
};

void PrintTo(const FailureRow& row, std::ostream* out) {
  *out << row.name;
}

class UrlMultiFailureRows : public UrlMultiFailureTest,
                            public ::testing::WithParamInterface<FailureRow> {};

TEST_P(UrlMultiFailureRows, TransfersUnderWayEndWithTheErrorAndLaterOnesWork) {
  UrlSession session;
  CompletionRecorder slow;
  CompletionRecorder data;
  *GetParam().armed = CURLM_OUT_OF_MEMORY;
  session.dataTask(server_.url("/slow"), slow.completion());
  session.dataTask("data:,local", data.completion());

  const auto call = slow.wait(std::chrono::seconds(5));
  ASSERT_TRUE(call) << "the transfer waited on a failed multi handle";
  ASSERT_TRUE(call->error);
  EXPECT_EQ(call->error->code, Code::Other);
  EXPECT_EQ(call->error->message,
            std::string(GetParam().call) + ": " + curl_multi_strerror(CURLM_OUT_OF_MEMORY));
  EXPECT_FALSE(call->data);
  const auto local = data.wait();
  ASSERT_TRUE(local && local->data) << "a data: address needs no libcurl";
  EXPECT_EQ(asText(*local->data), "local");

  expectRecovery(session);
  EXPECT_EQ(slow.calls(), 1);
}

INSTANTIATE_TEST_SUITE_P(Calls, UrlMultiFailureRows,
                         ::testing::Values(FailureRow{"Perform", &performResult,
                                                      "curl_multi_perform"},
                                           FailureRow{"Poll", &pollResult, "curl_multi_poll"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(UrlMultiFailureTest, APollThatKeepsFailingIsRetriedWithoutSpinning) {
  UrlSession session;
  CompletionRecorder first;
  pollResult = CURLM_INTERNAL_ERROR;
  session.dataTask(server_.url("/slow"), first.completion());
  ASSERT_TRUE(first.wait(std::chrono::seconds(5)));
  const int before = failedPolls.load();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // A worker that spun would have polled many thousand times; waiting between tries, about ten.
  EXPECT_LE(failedPolls.load() - before, 50);

  expectRecovery(session);
}

}  // namespace
