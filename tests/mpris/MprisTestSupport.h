#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "PrivateSessionBus.h"
#include "platform/RunLoop.h"
#include "platform/ScriptService.h"

// A private bus and a manual main loop for each test: the test's thread is the main thread,
// and D-Bus news reaches it only when the test pumps the loop.
class MprisBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready());
    loop = static_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
  }

  // Runs what the D-Bus thread handed over until `done` holds; false when `within` passes. The
  // loop's clock keeps up with the real one, so that its timers fire as they would.
  bool pumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      loop->advance(std::chrono::duration<double>(now - lastPump).count());
      lastPump = now;
      loop->runPending();
      if (done())
        return true;
      if (!before(deadline))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  void pumpFor(std::chrono::milliseconds duration) {
    pumpUntil([] { return false; }, duration);
  }

  PrivateSessionBus bus;
  platform::ManualEventLoop* loop = nullptr;
  std::chrono::steady_clock::time_point lastPump = std::chrono::steady_clock::now();
};

// The guarded one-line script the bridge sends for `command`.
inline std::string guarded(const std::string& command) {
  return "if application \"Audrix\" is running then tell application \"Audrix\" to " + command;
}

inline std::optional<std::string> answerOf(const platform::ScriptOutcome& outcome) {
  return outcome.descriptor ? outcome.descriptor->stringValue : std::nullopt;
}

// What the guard gives for a player that is not running, and commands for their result: a
// descriptor without text, and nothing to report.
inline bool isSilent(const platform::ScriptOutcome& outcome) {
  return outcome.descriptor && !outcome.descriptor->stringValue && !outcome.error;
}

inline std::int64_t errorNumberOf(const platform::ScriptOutcome& outcome) {
  if (!outcome.error)
    return 0;
  const auto* number = outcome.error->find("number");
  return number ? std::get<std::int64_t>(*number) : 0;
}
