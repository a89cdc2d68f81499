// The instance's commands on a private bus: a sender has its reply before the command runs,
// however long it then takes, and the commands run in the order they came, a command with an
// argument after the ones taken before it.
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PrivateSessionBus.h"
#include "platform/RunLoop.h"
#include "platform/bus/BusCommands.h"

namespace {

using platform::bus::Delivery;
using std::chrono::steady_clock;

constexpr const char* kName = "io.github.melobar.CommandServiceTest";

class CommandServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.ready());
    loop = static_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
    connection = sdbus::createSessionBusConnection();
    std::vector<platform::bus::Command> commands;
    commands.push_back({"Slow", [this] {
                          // A player that takes its time: done only once the sender has its
                          // reply (or the deadline has passed, and the case fails).
                          const auto deadline = steady_clock::now() + std::chrono::seconds(5);
                          while (!replied && steady_clock::now() < deadline)
                            std::this_thread::sleep_for(std::chrono::milliseconds(2));
                          performed.push_back(replied ? "slow after the reply" : "slow unanswered");
                        }});
    commands.push_back({"Mark", [this] { performed.push_back("mark"); }});
    platform::bus::Command select{"Select", {}};
    select.performWithText = [this](const std::string& name) -> std::optional<std::string> {
      performed.push_back("select " + name);
      if (name == "nobody")
        return "no player nobody";
      return std::nullopt;
    };
    commands.push_back(std::move(select));
    service = platform::bus::CommandService::serve(
        *connection, kName, std::move(commands),
        [this](platform::bus::CommandService::Claim claim) { claimed = claim; });
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(pump([&] { return claimed.has_value(); }, true));
    ASSERT_EQ(claimed, platform::bus::CommandService::Claim::Claimed);
  }

  // The instance's side, on this (the main) thread: reads the bus and, with `runCommands`, runs
  // what the main loop was handed, until `done` or a deadline of 5 s.
  bool pump(const std::function<bool()>& done, bool runCommands) {
    const auto deadline = steady_clock::now() + std::chrono::seconds(5);
    while (steady_clock::now() < deadline) {
      while (connection->processPendingRequest()) {
      }
      if (runCommands)
        loop->runPending();
      if (done())
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  PrivateSessionBus bus;
  platform::ManualEventLoop* loop = nullptr;
  std::unique_ptr<sdbus::IConnection> connection;
  std::unique_ptr<platform::bus::CommandService> service;
  std::optional<platform::bus::CommandService::Claim> claimed;
  std::vector<std::string> performed;
  std::atomic<bool> replied{false};
};

TEST_F(CommandServiceTest, TheSenderHasItsReplyBeforeTheCommandRuns) {
  std::atomic<bool> sent{false};
  platform::bus::SendResult result;
  std::thread sender([&] {
    result = platform::bus::sendCommand(kName, "Slow");
    replied = true;
    sent = true;
  });
  const bool done = pump([&] { return sent && !performed.empty(); }, true);
  sender.join();
  ASSERT_TRUE(done) << "the command never ran";
  EXPECT_EQ(result.delivery, Delivery::Delivered) << result.detail;
  EXPECT_EQ(performed, std::vector<std::string>{"slow after the reply"});
}

TEST_F(CommandServiceTest, CommandsRunInTheOrderTheyCameAndAnArgumentsOutcomeIsItsReply) {
  std::atomic<bool> sent{false};
  std::vector<platform::bus::SendResult> results;
  std::thread sender([&] {
    results.push_back(platform::bus::sendCommand(kName, "Mark"));
    results.push_back(platform::bus::sendCommand(kName, "Select", std::string("nobody")));
    results.push_back(platform::bus::sendCommand(kName, "Select", std::string("mpv")));
    sent = true;
  });
  // The main loop stays busy meanwhile: Mark is answered but still waits to run when the
  // first Select comes.
  const bool done = pump([&] { return sent.load(); }, false);
  sender.join();
  ASSERT_TRUE(done) << "the sender never finished";
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].delivery, Delivery::Delivered) << results[0].detail;
  EXPECT_EQ(results[1].delivery, Delivery::Refused);
  EXPECT_NE(results[1].detail.find("no player nobody"), std::string::npos) << results[1].detail;
  EXPECT_EQ(results[2].delivery, Delivery::Delivered) << results[2].detail;
  loop->runPending();
  EXPECT_EQ(performed, (std::vector<std::string>{"mark", "select nobody", "select mpv"}));
}

}  // namespace
