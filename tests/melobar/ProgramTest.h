#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Audrix/Audrix.h"
#include "RecordingScriptService.h"
#include "ScopedScriptService.h"
#include "platform/RunLoop.h"
#include "platform/headless/Driver.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"
#include "shell/ProgramResources.h"

// The program's tests run on the headless backend, a manual clock and a player that answers
// from a table and records every command it is sent.
class ProgramTest : public ::testing::Test {
 protected:
  static constexpr const char* stateCommand = "get player state";
  static constexpr const char* artistCommand = "get artist of current track";
  static constexpr const char* titleCommand = "get name of current track";
  static constexpr const char* artworkCommand = "get artwork url of current track";
  static constexpr const char* positionCommand = "get player position";
  static constexpr const char* durationCommand = "get duration of current track";

  ProgramTest()
      : loop(static_cast<platform::ManualEventLoop*>(
            platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()))),
        player(std::make_shared<RecordingScriptService>()) {
    platform::ui::installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
    useProgramResources();
  }

  ~ProgramTest() override { platform::ui::Application::shared().setDelegate(nullptr); }

  // An absent answer is a result without text, as a player gives when it has no track.
  void answer(const char* command, const std::optional<std::string>& text) {
    if (text) {
      player->answerText(command, *text);
    } else {
      player->answerNoText(command);
    }
  }
  void playerShows(const std::optional<std::string>& artist,
                   const std::optional<std::string>& title, PlayerState state) {
    answer(artistCommand, artist);
    answer(titleCommand, title);
    player->answerText(stateCommand, state == PlayerState::playing ? "kPSP" : "kPSp");
  }

  int countOf(const std::string& command) const {
    int count = 0;
    for (const auto& sent : player->playerCommands()) {
      count += sent == command ? 1 : 0;
    }
    return count;
  }

  void post(platform::ObjectId sender = nullptr) {
    platform::NotificationCenter::defaultCenter().post(InternalNotification::key(), sender);
  }

  // Runs what workers hand to the main thread until `done` holds; false when `within` passes.
  bool pumpUntil(const std::function<bool()>& done,
                 std::chrono::milliseconds within = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
      loop->runPending();
      if (done()) {
        return true;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  platform::ManualEventLoop* const loop;
  const std::shared_ptr<RecordingScriptService> player;
  const ScopedScriptService<RecordingScriptService> service{player};
};
