// Run with a copy of the foundation library whose folder holds no modules (see CMakeLists.txt):
// http addresses then fail with a clear error, while file: and data: addresses, which never
// need the module, still load.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CompletionRecorder.h"
#include "Fixtures.h"
#include "platform/Module.h"
#include "platform/UrlSession.h"

namespace {

TEST(MissingHttpModule, HttpFailsWithTheReasonWhileFileAndDataStillLoad) {
  ASSERT_FALSE(std::filesystem::exists(platform::moduleDirectory() / "melobar-curl.so"))
      << platform::moduleDirectory() << ": the test runs with the build's modules";
  platform::UrlSession session;

  for (int attempt = 0; attempt < 2; ++attempt) {  // a second try fails the same way
    CompletionRecorder http;
    session.dataTask("http://127.0.0.1:9/cover.png", http.completion());
    const auto call = http.wait();
    ASSERT_TRUE(call.has_value()) << "no completion";
    EXPECT_FALSE(call->data.has_value());
    ASSERT_TRUE(call->error.has_value());
    EXPECT_EQ(call->error->code, platform::UrlError::Code::Other);
    EXPECT_NE(call->error->message.find("http and https addresses can't be loaded"),
              std::string::npos)
        << call->error->message;
    EXPECT_NE(call->error->message.find("melobar-curl.so"), std::string::npos)
        << call->error->message;
  }

  CompletionRecorder data;
  session.dataTask("data:text/plain,ok", data.completion());
  const auto decoded = data.wait();
  ASSERT_TRUE(decoded.has_value() && decoded->data.has_value());
  EXPECT_EQ(std::string(decoded->data->begin(), decoded->data->end()), "ok");

  CompletionRecorder file;
  session.dataTask("file://" + std::string(MELOBAR_URL_FIXTURES) + "/rgba.png", file.completion());
  const auto read = file.wait();
  ASSERT_TRUE(read.has_value() && read->data.has_value());
  EXPECT_EQ(*read->data, readFixture("rgba.png"));
}

}  // namespace
