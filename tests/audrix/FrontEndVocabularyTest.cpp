// The bridge against the real script front end, as the program runs it: every command text and
// number form that the bridge writes must be in the player's vocabulary. One that is not ends in
// an "error: " line instead of an answer, even while the player is not running, because the
// script is compiled before its guard is tested.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Audrix/Audrix.h"
#include "CapturedStdout.h"
#include "NotificationRecorder.h"
#include "ScopedScriptService.h"
#include "platform/DemoPlayer.h"
#include "platform/PlayerBackend.h"
#include "platform/RunLoop.h"

namespace {

// A player application that is installed but not running: it must never be asked anything.
class StoppedPlayer : public platform::PlayerBackend {
 public:
  bool isRunning() override { return false; }
  platform::ScriptOutcome perform(const platform::PlayerRequest& /*request*/) override {
    ++requests;
    return platform::ScriptOutcome::text("asked while not running");
  }
  int requests = 0;
};

class FrontEndVocabularyTest : public ::testing::Test {
 protected:
  // The demo player's clock is the main loop's, so the loop goes in before any service.
  void SetUp() override {
    loop_ = static_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
  }
  void TearDown() override {
    service_.reset();
    platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>());
  }

  void install(std::shared_ptr<platform::ScriptService> service) {
    service_.emplace(std::move(service));
  }

  platform::ManualEventLoop* loop_ = nullptr;

 private:
  std::optional<ScopedScriptService<platform::ScriptService>> service_;
};

TEST_F(FrontEndVocabularyTest, TheDemoPlayerUnderstandsEveryOperation) {
  install(platform::makeDemoScriptService());
  const auto& first = platform::demoPlaylist()[0];
  const auto& second = platform::demoPlaylist()[1];
  const double duration = static_cast<double>(first.durationMilliseconds) / 1000.0;
  const auto track = Audrix::currentTrack();
  CapturedStdout out;

  EXPECT_EQ(Audrix::playerState(), PlayerState::playing);
  EXPECT_EQ(track->title(), first.title);
  EXPECT_EQ(track->artist(), first.artist);
  EXPECT_EQ(track->album(), first.album);
  EXPECT_EQ(Audrix::followedPlayer(), "Audrix");
  EXPECT_TRUE(track->artworkUrl().value_or("").starts_with("file://"));
  EXPECT_EQ(track->duration(), duration);
  loop_->advance(duration / 4);
  EXPECT_EQ(track->position(), duration / 4);
  EXPECT_DOUBLE_EQ(track->positionPercentage(), 0.25);

  track->setPositionPercentage(0.5);
  EXPECT_EQ(track->position(), duration / 2);
  track->setPositionPercentage(1e-9);  // written in full, without an exponent
  EXPECT_EQ(track->position(), 0.0);

  Audrix::setPlayerState(PlayerState::paused);
  EXPECT_EQ(Audrix::playerState(), PlayerState::paused);
  loop_->advance(5.0);
  EXPECT_EQ(track->position(), 0.0);
  Audrix::setPlayerState(PlayerState::playing);
  EXPECT_EQ(Audrix::playerState(), PlayerState::playing);

  Audrix::playNext();
  EXPECT_EQ(track->title(), second.title);
  EXPECT_EQ(track->album(), second.album);
  Audrix::playPrevious();
  EXPECT_EQ(track->title(), first.title);

  EXPECT_EQ(Audrix::soundVolume(), platform::DemoPlayer::kStartVolume);
  Audrix::setSoundVolume(55);
  EXPECT_EQ(Audrix::soundVolume(), 55);
  Audrix::setSoundVolume(120);
  EXPECT_EQ(Audrix::soundVolume(), 100);
  Audrix::setSoundVolume(-20);
  EXPECT_EQ(Audrix::soundVolume(), 0);

  EXPECT_EQ(out.take(), "") << "a command outside the player's vocabulary";
}

TEST_F(FrontEndVocabularyTest, AStoppedPlayerIsAskedNothingAndNothingIsWritten) {
  const auto stopped = std::make_shared<StoppedPlayer>();
  install(std::make_shared<platform::PlayerScriptFrontEnd>("Audrix", stopped));
  const auto track = Audrix::currentTrack();
  NotificationRecorder posts(InternalNotification::key());
  CapturedStdout out;

  EXPECT_EQ(Audrix::playerState(), PlayerState::paused);
  EXPECT_EQ(track->title(), std::nullopt);
  EXPECT_EQ(track->artist(), std::nullopt);
  EXPECT_EQ(track->album(), std::nullopt);
  EXPECT_EQ(Audrix::playerName(), std::nullopt);
  EXPECT_EQ(track->artworkUrl(), std::nullopt);
  EXPECT_EQ(track->position(), 0.0);
  EXPECT_EQ(track->duration(), 0.0);
  EXPECT_EQ(track->positionPercentage(), 0.0);
  track->setPositionPercentage(0.5);
  Audrix::setPlayerState(PlayerState::playing);
  Audrix::setPlayerState(PlayerState::paused);
  Audrix::playNext();
  Audrix::playPrevious();
  EXPECT_EQ(Audrix::soundVolume(), std::nullopt);
  Audrix::setSoundVolume(55);

  EXPECT_EQ(out.take(), "");
  EXPECT_EQ(stopped->requests, 0);
  EXPECT_EQ(posts.senders().size(), 5u)
      << "state changes, skips and the volume are still announced";
}

}  // namespace
