// The bridge over the real osascript runner and a PROGRAM as slow as a busy script host: a
// press made right after a refresh's reads reaches the program, and the read after the press
// sees what it did.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "Audrix/Track.h"
#include "CapturedStdout.h"
#include "ScopedScriptService.h"
#include "Watchdog.h"
#include "platform/OsascriptRunner.h"

namespace {

using namespace std::chrono_literals;

// Reads take 50 ms, anything else 90 ms; each script is written to `done` once it has been
// carried out, so one killed before then leaves no line.
constexpr const char* kSlowProgram = R"(#!/bin/sh
case "$2" in
  *" to get "*) sleep 0.05 ;;
  *) sleep 0.09 ;;
esac
printf '%s\n' "$2" >> "$(dirname "$0")/done"
case "$2" in
  *" to get player state") echo kPSP ;;
  *" to get name of current track") echo 'Harbour Lights' ;;
  *" to get duration of current track") echo 200000 ;;
esac
)";

std::string guarded(const std::string& command) {
  return "if application \"Audrix\" is running then tell application \"Audrix\" to " + command;
}

class SlowProgram : public ::testing::Test {
 protected:
  SlowProgram() {
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("audrix-slow-program-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    std::ofstream(folder_ / "osascript") << kSlowProgram;
    std::filesystem::permissions(folder_ / "osascript", std::filesystem::perms::owner_all);
  }
  ~SlowProgram() override { std::filesystem::remove_all(folder_); }

  std::string program() const { return (folder_ / "osascript").string(); }
  std::vector<std::string> done() const {
    std::ifstream in(folder_ / "done");
    std::vector<std::string> scripts;
    for (std::string line; std::getline(in, line);) scripts.push_back(line);
    return scripts;
  }
  void forget() const { std::filesystem::remove(folder_ / "done"); }

 private:
  std::filesystem::path folder_;
};

TEST_F(SlowProgram, APressRightAfterARefreshReachesTheProgramAndTheNextReadSeesIt) {
  struct Press {
    const char* name;
    std::function<void()> press;
    std::string command;
  };
  const Press presses[] = {
      {"pause", [] { Audrix::setPlayerState(PlayerState::paused); }, "pause"},
      {"play", [] { Audrix::setPlayerState(PlayerState::playing); }, "play"},
      {"next", [] { Audrix::playNext(); }, "play (next track)"},
      {"volume", [] { Audrix::setSoundVolume(40); }, "set sound volume to 40"},
      // Reads the duration first, past the refresh's bound: from what the refresh was told.
      {"seek", [] { Audrix::currentTrack()->setPositionPercentage(0.5); },
       "set player position to 100.0"},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.name);
    Watchdog deadline(20s,
                      std::string("a refresh and a press against a slow program: ") + press.name);
    ScopedScriptService<platform::ScriptService> service{
        std::make_shared<platform::OsascriptRunner>(program())};
    // A refresh: three reads with no pause, more than its 100 ms bound.
    Audrix::executeAppleScriptWithString("get duration of current track");
    Audrix::playerState();
    Audrix::executeAppleScriptWithString("get name of current track");
    forget();

    CapturedStdout out;
    press.press();
    const PlayerState after = Audrix::playerState();
    EXPECT_EQ(out.take(), "") << "neither the press nor the read after it timed out";
    EXPECT_EQ(done(),
              (std::vector<std::string>{guarded(press.command), guarded("get player state")}));
    EXPECT_EQ(after, PlayerState::playing) << "the read after the press was cut short";
  }
}

}  // namespace
