/*
 * Checks how the player's state is read, written and announced. A fake player supplies the answers
 * and logs the commands, and a recorder collects the notifications. Writing a state puts command
 * and notification into one timeline, so their order is tested as well as their number. The checks
 * of values, key and class object need no player and stand outside the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Audrix/Audrix.h"
#include "BridgeTest.h"
#include "NotificationRecorder.h"

namespace {

TEST(PlayerStateValue, RawValuesIndicesAndHashes) {
  EXPECT_EQ(playerStateFromRawValue("kPSP"), PlayerState::playing);
  EXPECT_EQ(playerStateFromRawValue("kPSp"), PlayerState::paused);
  EXPECT_EQ(rawValue(PlayerState::playing), "kPSP");
  EXPECT_EQ(rawValue(PlayerState::paused), "kPSp");
  // Near misses give no value at this level. It is Audrix::playerState() that turns them into
  // paused, as the table further down shows.
  for (const char* other : {"kpsp", "KPSP", " kPSP", "kPSP ", "kPSP\n", "playing", "paused", ""}) {
    EXPECT_EQ(playerStateFromRawValue(other), std::nullopt) << '"' << other << '"';
  }
  // The raw value is compared as a whole, not up to a NUL.
  EXPECT_EQ(playerStateFromRawValue(std::string_view("kPSP\0x", 6)), std::nullopt);

  // The numbers match those of the C interface's enum, where playing is 0 and paused is 1.
  EXPECT_EQ(static_cast<int>(PlayerState::playing), 0);
  EXPECT_EQ(static_cast<int>(PlayerState::paused), 1);
  EXPECT_EQ(std::hash<PlayerState>{}(PlayerState::playing), 0u);
  EXPECT_EQ(std::hash<PlayerState>{}(PlayerState::paused), 1u);
  const std::unordered_set<PlayerState> both{PlayerState::playing, PlayerState::paused};
  EXPECT_EQ(both.size(), 2u);
}

TEST(InternalNotificationKey, IsOneFixedText) {
  const std::string& first = InternalNotification::key();
  const std::string& second = InternalNotification::key();
  EXPECT_EQ(first, "com.Halvorn.Melobar.NotificationKey");
  // Compares addresses, not texts: both calls have to return the same string object.
  EXPECT_EQ(&first, &second);
  InternalNotification made;  // the structure can be made, though it holds nothing
  static_cast<void>(made);
}

using PlayerStateTest = BridgeTest;

TEST_F(PlayerStateTest, OnlyTheExactPlayingCodeReadsAsPlaying) {
  struct Case {
    const char* name;
    platform::ScriptOutcome answer;
    PlayerState expected;
  };
  const Case cases[] = {
      {"playing code", platform::ScriptOutcome::text("kPSP"), PlayerState::playing},
      {"paused code", platform::ScriptOutcome::text("kPSp"), PlayerState::paused},
      {"lower case", platform::ScriptOutcome::text("kpsp"), PlayerState::paused},
      {"upper case", platform::ScriptOutcome::text("KPSP"), PlayerState::paused},
      {"leading blank", platform::ScriptOutcome::text(" kPSP"), PlayerState::paused},
      {"trailing blank", platform::ScriptOutcome::text("kPSP "), PlayerState::paused},
      {"case name", platform::ScriptOutcome::text("playing"), PlayerState::paused},
      {"stopped player", platform::ScriptOutcome::text("kPSS"), PlayerState::paused},
      {"empty text", platform::ScriptOutcome::text(""), PlayerState::paused},
      {"absent", platform::ScriptOutcome::noText(), PlayerState::paused},
      {"failed script",
       platform::ScriptOutcome::failure(platform::ErrorInfo::withMessage("boom", -1708)),
       PlayerState::paused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    // Sets the answer anew for each row, all under the same command.
    player().answer("get player state", c.answer);
    EXPECT_EQ(Audrix::playerState(), c.expected);
    // One query per read, even after a failed script: there is no second try.
    EXPECT_EQ(commands(), std::vector<std::string>{"get player state"});
  }
}

TEST_F(PlayerStateTest, ReadsPausedWhileThePlayerIsNotRunning) {
  // Were the player asked, this answer would read as playing, so the paused result below comes
  // from its not running.
  player().answerText("get player state", "kPSP");
  player().setRunning(false);
  EXPECT_EQ(Audrix::playerState(), PlayerState::paused);
  EXPECT_TRUE(player().playerCommands().empty());
}

TEST_F(PlayerStateTest, WritingSendsTheCommandThenAlwaysPostsOnce) {
  struct Case {
    const char* name;
    PlayerState state;
    bool running;
    const char* command;
  };
  const Case cases[] = {
      {"play", PlayerState::playing, true, "play"},
      {"pause", PlayerState::paused, true, "pause"},
      {"play, not running", PlayerState::playing, false, "play"},
      {"pause, not running", PlayerState::paused, false, "pause"},
  };
  // Already playing: "play" is still sent, the state is not read first.
  player().answerText("get player state", "kPSP");
  player().answerError("pause", "Audrix got an error: boom");  // a failed command still posts
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().setRunning(c.running);
    // Observer and recorder both append here. Two separate logs could not show which came first.
    std::vector<std::string> timeline;
    player().setObserver([&](const std::string& command) { timeline.push_back(command); });
    NotificationRecorder posts(InternalNotification::key(),
                               [&] { timeline.push_back("notification"); });

    Audrix::setPlayerState(c.state);

    EXPECT_EQ(timeline, (std::vector<std::string>{c.command, "notification"}));
    EXPECT_EQ(posts.senders(), std::vector<platform::ObjectId>{Audrix::classObject()});
    // While the player is not running, the command still reaches the script service, as the
    // timeline shows, but the player itself receives none.
    EXPECT_EQ(player().playerCommands().size(), c.running ? 1u : 0u);
    // The observer refers to this row's timeline, so it has to go before that vector does.
    player().setObserver({});
  }
}

TEST(AudrixClass, TheClassIsOneStableSenderApartFromInstances) {
  const platform::ObjectId sender = Audrix::classObject();
  EXPECT_NE(sender, nullptr);
  EXPECT_EQ(Audrix::classObject(), sender);
  const Audrix instance;
  // An instance has an address of its own, so a listener that filters by the class object would
  // not match it.
  EXPECT_NE(static_cast<platform::ObjectId>(&instance), sender);
}

}  // namespace

namespace {

TEST_F(PlayerStateTest, FollowingPlayerChangesPostsEachAnnouncementFromTheClass) {
  NotificationRecorder posts(InternalNotification::key());
  player().announceChange();
  EXPECT_TRUE(posts.senders().empty()) << "nothing is followed before it is asked for";

  Audrix::followPlayerChanges();
  player().announceChange();
  player().announceChange();
  // Two announcements give two posts; they are not merged into one.
  EXPECT_EQ(posts.senders(),
            (std::vector<platform::ObjectId>{Audrix::classObject(), Audrix::classObject()}));
  EXPECT_TRUE(commands().empty()) << "an announcement is passed on without asking the player";
  player().setChangeHandler({});
}

TEST(PlayerChangesWithoutService, FollowingDoesNothing) {
  // With no service installed there is nothing to follow. The test has no expectation of its own:
  // it passes if the call returns normally.
  ScopedScriptService<platform::ScriptService> none{nullptr};
  Audrix::followPlayerChanges();
}

}  // namespace
