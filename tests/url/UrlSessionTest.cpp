/*
 * Loads http, file and data addresses through real sessions and checks what their completions
 * receive. The fixture supplies the peers: a loopback server with one route per behaviour, and a
 * temporary folder with a picture, an oversized file and a pipe. A table names addresses with
 * placeholders, which `expand` fills in once the server and folder exist, and one parameterised
 * test runs every row. Completions run on another thread, so tests wait for them through a
 * recorder. The recorder is declared before the session, so that it still exists when the
 * session's destructor ends the remaining transfers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "CompletionRecorder.h"
#include "Fixtures.h"
#include "LoopbackHttpServer.h"
#include "platform/Image.h"
#include "platform/UrlSession.h"

using platform::Bytes;
using platform::UrlError;
using platform::UrlSession;
using Code = platform::UrlError::Code;

namespace {

// 65536 bytes. The oversized file and data address exceed it by a single byte, the huge http
// bodies are four times as large.
constexpr std::size_t kTestCap = 64 * 1024;

UrlSession::Limits testLimits() {
  UrlSession::Limits limits;
  limits.maxBodyBytes = kTestCap;
  limits.connectTimeoutMs = 2000;
  // Longer than the recorder's default wait of 10 seconds: a transfer that hangs is reported as a
  // missing completion, and rows that expect a timeout must set a shorter limit.
  limits.totalTimeoutMs = 20000;
  limits.maxRedirects = 2;
  return limits;
}

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again. `from` must not be empty: an empty string matches at every position and the loop
// would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A loopback server with one route per behaviour, and a folder of local files.
class UrlSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int folders = 0;
    directory_ = std::filesystem::temp_directory_path() /
                 ("melobar-url-" + std::to_string(::getpid()) + "-" + std::to_string(++folders));
    // A folder left by an earlier process with the same id would still hold the pipe, and mkfifo
    // fails on a name that exists.
    std::filesystem::remove_all(directory_);
    std::filesystem::create_directories(directory_);
    // The space in the name makes the file rows depend on %20 being decoded.
    writeFile("my cover.png", asText(readFixture("rgba.png")));
    writeFile("big.bin", std::string(kTestCap + 1, 'x'));
    // Nothing opens this pipe for writing, so a loader that simply opened it for reading would
    // block.
    ASSERT_EQ(::mkfifo((directory_ / "pipe").c_str(), 0600), 0);

    server_.route("/cover.png",
                  HttpReply{200, {{"Content-Type", "image/png"}}, asText(readFixture("rgba.png"))});
    // Mixed case and a parameter on purpose: the rows expect the type to arrive as plain
    // "text/plain".
    server_.route("/text",
                  HttpReply{200, {{"Content-Type", "Text/Plain; charset=utf-8"}}, "just text"});
    server_.route("/empty", HttpReply{200, {}, ""});
    server_.route("/missing", HttpReply{404, {{"Content-Type", "text/html"}}, "no such cover"});
    server_.route("/moved", HttpReply::redirect(server_.url("/text")));
    server_.route("/to-file", HttpReply::redirect("file:///etc/passwd"));
    server_.route("/chain/0", HttpReply{200, {{"Content-Type", "text/plain"}}, "end of chain"});
    // /chain/n takes n redirects to reach the end. With the limit of 2, /chain/2 goes through 1 to
    // 0 and succeeds, while /chain/3 needs a third redirect and fails.
    for (int i = 1; i <= 3; ++i) {
      server_.route("/chain/" + std::to_string(i),
                    HttpReply::redirect(server_.url("/chain/" + std::to_string(i - 1))));
    }
    server_.route("/huge", HttpReply{200, {}, std::string(4 * kTestCap, 'h')});
    HttpReply unsized{200, {}, std::string(4 * kTestCap, 'u')};
    // Without a Content-Length the excess can't be known from the headers, so the cap has to act
    // on the bytes as they arrive.
    unsized.sendContentLength = false;
    server_.route("/huge-unsized", unsized);
    server_.route("/slow", slowReply());
  }

  void TearDown() override { std::filesystem::remove_all(directory_); }

  static HttpReply slowReply() {
    HttpReply reply{200, {{"Content-Type", "image/png"}}, std::string(1000, 's')};
    // One byte every 100 ms makes the 1000 bytes last 100 seconds, beyond every limit and wait
    // used here.
    reply.trickleBytes = 1;
    reply.trickleInterval = std::chrono::milliseconds(100);
    return reply;
  }

  void writeFile(const std::string& name, const std::string& content) {
    // Like the fixture bytes it is given, the content is written by length, so zero bytes are
    // kept.
    std::ofstream(directory_ / name, std::ios::binary) << content;
  }

  // {server}, {dir} and {closed} in a table's address, made real.
  std::string expand(const std::string& url) const {
    std::string result = replaced(url, "{server}", server_.url(""));
    result = replaced(result, "{dir}", directory_.string());
    // A port is asked for on every call, whether or not the text names one, so two expansions of
    // the same address may differ. The fetch test therefore expands the address once and reuses
    // the result.
    result = replaced(result, "{closed}", std::to_string(unusedLoopbackPort()));
    result = replaced(result, "{rgba.png}", asText(readFixture("rgba.png")));
    // Filled in last, so the other replacements don't have to search its 64 KiB.
    return replaced(result, "{data-over-cap}", "data:," + std::string(kTestCap + 1, 'd'));
  }

  std::filesystem::path directory_;
  LoopbackHttpServer server_;
};

TEST_F(UrlSessionTest, ImageBytesArriveAndDecode) {
  CompletionRecorder recorder;
  UrlSession session(testLimits());
  session.dataTask(server_.url("/cover.png"), recorder.completion());
  const auto call = recorder.wait();
  ASSERT_TRUE(call);
  ASSERT_FALSE(call->error) << call->error->message;
  // Both are checked before they are dereferenced below.
  ASSERT_TRUE(call->data && call->response);
  EXPECT_EQ(call->response->statusCode, 200);
  EXPECT_EQ(call->response->mimeType, "image/png");
  const auto image = platform::Image::fromData(*call->data);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 3);
  EXPECT_EQ(image->height(), 2);
}

// A row sets only what differs from these defaults. With `error` set, the body, status, type and
// final address are not compared; without it they all are, so file and data rows expect status 0.
// Designated initialisers must keep the order in which the members are declared.
struct FetchCase {
  const char* name = "";
  std::string url = {};  // with {server}, {dir}, {closed}, {data-over-cap}
  std::optional<Code> error = std::nullopt;
  std::string body = {};  // may be "{rgba.png}"
  long status = 0;
  std::string mimeType = {};
  std::string finalUrl = {};  // empty: the address itself
  UrlSession::Limits limits = testLimits();
};

// Test names show the row's name, not its bytes.
void PrintTo(const FetchCase& row, std::ostream* out) {
  *out << row.name;
}

// Adds the row to the server and folder of the base fixture. It is a class of its own because
// GoogleTest doesn't allow TEST_F and TEST_P to share one test suite.
class UrlSessionFetchTest : public UrlSessionTest,
                            public ::testing::WithParamInterface<FetchCase> {};

// Every outcome, success or failure, comes exactly once and on a thread other than the caller's.
TEST_P(UrlSessionFetchTest, CompletesOnceOnAWorkerWithTheExpectedOutcome) {
  const FetchCase& row = GetParam();
  const std::string url = expand(row.url);
  CompletionRecorder recorder;
  {
    // The inner block ends the session before the calls are counted, while the recorder outside it
    // lives on. A failed ASSERT returns from here and destroys them in the same order.
    UrlSession session(row.limits);
    session.dataTask(url, recorder.completion());
    const auto call = recorder.wait();
    ASSERT_TRUE(call) << "no completion within the deadline";
    EXPECT_NE(call->thread, std::this_thread::get_id());
    if (row.error) {
      ASSERT_TRUE(call->error) << "succeeded with " << (call->data ? call->data->size() : 0)
                               << " bytes";
      EXPECT_EQ(call->error->code, *row.error) << call->error->message;
      EXPECT_FALSE(call->data);
    } else {
      ASSERT_FALSE(call->error) << call->error->message;
      ASSERT_TRUE(call->data);
      ASSERT_TRUE(call->response);
      // The expected body is expanded too, which is how "{rgba.png}" becomes the fixture's bytes.
      EXPECT_EQ(asText(*call->data), expand(row.body));
      EXPECT_EQ(call->response->statusCode, row.status);
      EXPECT_EQ(call->response->mimeType, row.mimeType);
      EXPECT_EQ(call->response->url, row.finalUrl.empty() ? url : expand(row.finalUrl));
    }
  }  // the session's end joins its worker: no later call can still come
  EXPECT_EQ(recorder.calls(), 1);
}

// Starts from the test limits, so a row states only the one it changes. The parameter is a plain
// function pointer, so the lambdas passed in can't capture anything.
UrlSession::Limits withLimits(void (*change)(UrlSession::Limits&)) {
  UrlSession::Limits limits = testLimits();
  change(limits);
  return limits;
}

// Bodies written as literals end at their first zero byte, because they become strings from a char
// pointer; contents with zero bytes need a placeholder such as "{rgba.png}". In the base64 rows
// escapes are decoded first: "SGVs%20bG8" becomes "SGVs bG8", the space is dropped, "SGVs" gives
// "Hel" and the unpadded "bG8" gives "lo". Likewise "QQ%2B%2Fcw==" is read as "QQ+/cw==", which
// gives the bytes 41 0F BF 73.
const FetchCase kFetchCases[] = {
    // http: any status with a body is a success; the caller decides.
    {.name = "TextBody",
     .url = "{server}/text",
     .body = "just text",
     .status = 200,
     .mimeType = "text/plain"},
    {.name = "EmptyBody", .url = "{server}/empty", .body = "", .status = 200},
    {.name = "NotFoundKeepsItsBody",
     .url = "{server}/missing",
     .body = "no such cover",
     .status = 404,
     .mimeType = "text/html"},
    {.name = "RedirectToHttp",
     .url = "{server}/moved",
     .body = "just text",
     .status = 200,
     .mimeType = "text/plain",
     .finalUrl = "{server}/text"},
    {.name = "RedirectsUpToTheLimit",
     .url = "{server}/chain/2",
     .body = "end of chain",
     .status = 200,
     .mimeType = "text/plain",
     .finalUrl = "{server}/chain/0"},
    {.name = "RedirectsOverTheLimit", .url = "{server}/chain/3", .error = Code::RedirectNotAllowed},
    {.name = "NoRedirectsAllowed",
     .url = "{server}/moved",
     .error = Code::RedirectNotAllowed,
     .limits = withLimits([](UrlSession::Limits& l) { l.maxRedirects = 0; })},
    {.name = "NegativeRedirectLimitAllowsNone",
     .url = "{server}/moved",
     .error = Code::RedirectNotAllowed,
     .limits = withLimits([](UrlSession::Limits& l) { l.maxRedirects = -1; })},
    {.name = "RedirectToFileRefused", .url = "{server}/to-file", .error = Code::RedirectNotAllowed},
    {.name = "ContentLengthOverCap", .url = "{server}/huge", .error = Code::TooLarge},
    {.name = "UnsizedBodyOverCap", .url = "{server}/huge-unsized", .error = Code::TooLarge},
    {.name = "ClosedPort",
     .url = "http://127.0.0.1:{closed}/cover.png",
     .error = Code::CannotConnect},
    {.name = "HttpsClosedPort",
     .url = "https://127.0.0.1:{closed}/cover.png",
     .error = Code::CannotConnect},
    {.name = "TotalTimeOut",
     .url = "{server}/slow",
     .error = Code::TimedOut,
     .limits = withLimits([](UrlSession::Limits& l) { l.totalTimeoutMs = 300; })},
    {.name = "LowSpeedTimeOut",
     .url = "{server}/slow",
     .error = Code::TimedOut,
     .limits = withLimits([](UrlSession::Limits& l) {
       // The route sends about 10 bytes a second, far below this floor, so one second of it is
       // enough to end the transfer long before the total limit of 20 seconds.
       l.lowSpeedBytesPerSec = 1000;
       l.lowSpeedTimeSec = 1;
     })},
    // file:
    {.name = "FileWithEscapedName",
     .url = "file://{dir}/my%20cover.png",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    {.name = "FileOnLocalhost",
     .url = "file://localhost{dir}/my%20cover.png",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    {.name = "FileWithoutAuthority",
     .url = "file:{dir}/my%20cover.png",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    // A query and a fragment name no part of the file.
    {.name = "FileWithQueryAndFragment",
     .url = "file://{dir}/my%20cover.png?size=large#front",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    {.name = "FileWithFragmentHoldingASlash",
     .url = "file:{dir}/my%20cover.png#a/b",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    {.name = "FileWithQueryOnly",
     .url = "file://localhost{dir}/my%20cover.png?",
     .body = "{rgba.png}",
     .mimeType = "image/png"},
    // An escaped "?" is part of the name.
    {.name = "FileWithEscapedQuestionMark",
     .url = "file://{dir}/my%20cover.png%3Fsize=large",
     .error = Code::FileNotFound},
    {.name = "MissingFile", .url = "file://{dir}/nothing.png", .error = Code::FileNotFound},
    {.name = "FolderIsNoFile", .url = "file://{dir}", .error = Code::FileNotFound},
    {.name = "FileOverCap", .url = "file://{dir}/big.bin", .error = Code::TooLarge},
    {.name = "EndlessDeviceRefused", .url = "file:///dev/zero", .error = Code::Other},
    {.name = "PipeWithoutWriterRefused", .url = "file://{dir}/pipe", .error = Code::Other},
    {.name = "FileOnOtherHost", .url = "file://example.org/etc/passwd", .error = Code::BadUrl},
    // data:
    {.name = "DataBase64",
     .url = "data:image/png;base64,iVBORw0KGgo=",
     .body = "\x89PNG\r\n\x1a\n",
     .mimeType = "image/png"},
    // "+/+/" is 62 63 62 63; with the two swapped it would be FF EF FE.
    {.name = "DataBase64PlusAndSlash",
     .url = "data:application/octet-stream;base64,+/+/",
     .body = "\xFB\xFF\xBF",
     .mimeType = "application/octet-stream"},
    {.name = "DataBase64PercentEncodedPlusAndSlash",
     .url = "data:;base64,QQ%2B%2Fcw==",
     .body = "A\x0F\xBFs",
     .mimeType = "text/plain"},
    {.name = "DataBase64UrlSafeAlphabetRefused", .url = "data:;base64,-_-_", .error = Code::BadUrl},
    {.name = "DataBase64UnpaddedWithSpaces",
     .url = "DATA:;BASE64,SGVs%20bG8",
     .body = "Hello",
     .mimeType = "text/plain"},
    {.name = "DataPercentEncoded",
     .url = "data:,Hello%2C%20World%21",
     .body = "Hello, World!",
     .mimeType = "text/plain"},
    {.name = "DataWithParameters",
     .url = "data:text/html;charset=utf-8,caf%C3%A9",
     .body = "caf\xC3\xA9",
     .mimeType = "text/html"},
    {.name = "DataWithoutComma", .url = "data:text/plain", .error = Code::BadUrl},
    {.name = "DataBadBase64", .url = "data:;base64,@@@@", .error = Code::BadUrl},
    {.name = "DataBadEscape", .url = "data:,100%zz", .error = Code::BadUrl},
    {.name = "DataOverCap", .url = "{data-over-cap}", .error = Code::TooLarge},
    // neither
    {.name = "Ftp", .url = "ftp://127.0.0.1/cover.png", .error = Code::UnsupportedScheme},
    {.name = "JavaScript", .url = "javascript:alert(1)", .error = Code::UnsupportedScheme},
    {.name = "BarePath", .url = "/etc/passwd", .error = Code::BadUrl},
    {.name = "RelativeName", .url = "cover.png", .error = Code::BadUrl},
    {.name = "Empty", .url = "", .error = Code::BadUrl},
    {.name = "HttpWithoutHost", .url = "http://", .error = Code::BadUrl},
};

// The row's name becomes the end of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Addresses, UrlSessionFetchTest, ::testing::ValuesIn(kFetchCases),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST_F(UrlSessionTest, QuickTasksAllCompleteWhileASlowOneRuns) {
  CompletionRecorder slow;
  CompletionRecorder text;
  CompletionRecorder image;
  CompletionRecorder data;
  UrlSession session(testLimits());
  // Started first on purpose: a session that ran its tasks one after another would be held up here
  // until the 20 second limit, and the wait for the text would give up after 10.
  session.dataTask(server_.url("/slow"), slow.completion());
  session.dataTask(server_.url("/text"), text.completion());
  session.dataTask(server_.url("/cover.png"), image.completion());
  session.dataTask("data:,quick", data.completion());
  const auto textCall = text.wait();
  const auto imageCall = image.wait();
  const auto dataCall = data.wait();
  ASSERT_TRUE(textCall && imageCall && dataCall);
  EXPECT_EQ(asText(textCall->data.value()), "just text");
  EXPECT_EQ(imageCall->data.value(), readFixture("rgba.png"));
  EXPECT_EQ(asText(dataCall->data.value()), "quick");
  // Still running at this point. The session is destroyed before the recorders, so the completion
  // it runs on the way out still finds its recorder.
  EXPECT_EQ(slow.calls(), 0);
}

TEST_F(UrlSessionTest, ACompletionMayStartTheNextTask) {
  CompletionRecorder second;
  UrlSession session(testLimits());
  session.dataTask(
      server_.url("/text"),
      [&](std::optional<Bytes>, std::optional<platform::UrlResponse>, std::optional<UrlError>) {
        // Called from inside a completion, on the session's own thread. A session that held a
        // non-recursive lock while running completions would block here, and the second one would
        // not come.
        session.dataTask(server_.url("/cover.png"), second.completion());
      });
  const auto call = second.wait();
  ASSERT_TRUE(call);
  EXPECT_FALSE(call->error);
}

TEST_F(UrlSessionTest, AThrowingCompletionDoesNotStopTheLoader) {
  CompletionRecorder after;
  UrlSession session(testLimits());
  // An exception that leaves a thread's function ends the whole process through std::terminate, so
  // the session has to catch it. The next task then shows that loading goes on.
  session.dataTask("data:,first",
                   [](std::optional<Bytes>, std::optional<platform::UrlResponse>,
                      std::optional<UrlError>) { throw std::runtime_error("a careless caller"); });
  session.dataTask(server_.url("/text"), after.completion());
  const auto call = after.wait();
  ASSERT_TRUE(call);
  EXPECT_EQ(asText(call->data.value()), "just text");
}

}  // namespace
