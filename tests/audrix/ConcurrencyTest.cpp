#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Audrix/Audrix.h"
#include "CapturedStdout.h"
#include "RecordingScriptService.h"
#include "ScopedScriptService.h"
#include "Watchdog.h"

// Each case runs in its own process under ctest, so the first accesses below are real firsts.
namespace {

constexpr int kThreads = 8;

// Runs `work(i)` on kThreads threads released together, and joins them within a deadline.
template <typename Work>
void onManyThreadsAtOnce(Work work) {
  Watchdog deadline(std::chrono::seconds(30), "the bridge's threads to finish");
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      work(i);
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
}

TEST(BridgeConcurrency, FirstAccessesOfTheSharedTrackAgreeOnOneObject) {
  std::vector<Track*> seen(kThreads, nullptr);
  onManyThreadsAtOnce([&](int i) { seen[i] = Audrix::currentTrack().get(); });
  for (Track* track : seen) {
    EXPECT_EQ(track, Audrix::currentTrack().get());
  }
}

TEST(BridgeConcurrency, FirstUsesOfTheNotificationKeyAgreeOnOneText) {
  std::vector<const std::string*> seen(kThreads, nullptr);
  onManyThreadsAtOnce([&](int i) { seen[i] = &InternalNotification::key(); });
  for (const std::string* key : seen) {
    ASSERT_EQ(key, &InternalNotification::key());
    EXPECT_EQ(*key, "com.Halvorn.Melobar.NotificationKey");
  }
}

TEST(BridgeConcurrency, ErrorLinesFromManyThreadsStayWhole) {
  constexpr int kCallsPerThread = 50;
  // Longer than a typical stdio buffer, so a line written in pieces would be torn.
  const std::string message(6000, 'x');
  ScopedScriptService<RecordingScriptService> service{std::make_shared<RecordingScriptService>()};
  service->answerError("pause", message, -1708);

  CapturedStdout out;
  onManyThreadsAtOnce([](int) {
    for (int call = 0; call < kCallsPerThread; ++call) {
      Audrix::executeAppleScriptWithString("pause");
    }
  });
  std::istringstream lines(out.take());

  const std::string expected = "error: {message = \"" + message + "\"; number = -1708}";
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    ASSERT_EQ(line, expected) << "line " << count;
  }
  EXPECT_EQ(count, kThreads * kCallsPerThread);
}

}  // namespace
