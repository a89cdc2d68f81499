/*
 * Checks how script text becomes player requests, at two levels. Tables of bare commands go
 * straight to parseCommand, which gives a request or nothing. The fixture tests run whole scripts
 * through execute, with a recording backend behind the front end, so that a test sees both the
 * outcome and what reached the player. The outcomes fall into three kinds: a descriptor with text,
 * a descriptor without text when the guard is false, and an error. In the last two the backend
 * must have received no request.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <stdexcept>

#include "platform/PlayerBackend.h"

namespace {

using platform::PlayerCommand;
using platform::PlayerRequest;
using platform::PlayerScriptFrontEnd;
using platform::ScriptOutcome;

// Ends in a blank so that a command can be appended directly. Used alone, it is a script whose
// command is empty.
const std::string kGuard =
    "if application \"Audrix\" is running then tell application \"Audrix\" to ";

// A backend that keeps the requests it gets and answers each with a fixed text.
class RecordingBackend : public platform::PlayerBackend {
 public:
  // Read afresh on each isRunning call, so a test can stop the player between two runs of the same
  // front end.
  bool running = true;
  std::vector<PlayerRequest> requests;
  std::function<void()> handler;

  bool isRunning() override { return running; }
  // Stores the request before answering, so an empty list proves that perform was not called. The
  // fixed text is what a test then looks for in the descriptor.
  ScriptOutcome perform(const PlayerRequest& request) override {
    requests.push_back(request);
    return ScriptOutcome::text("answer");
  }
  // Only keeps the handler. A test calls it by hand to play the part of a change in the player.
  void setChangeHandler(std::function<void()> h) override { handler = std::move(h); }
};

// The test compares position and volume for every row, so the zero defaults also check that a
// command without a number leaves both at zero.
struct CommandCase {
  const char* name;
  const char* command;
  PlayerCommand expected;
  double position = 0.0;
  int volume = 0;
};

class VocabularyCommand : public ::testing::TestWithParam<CommandCase> {};

// The first check has to be an ASSERT, because the lines after it dereference the optional.
TEST_P(VocabularyCommand, ParsesToItsRequest) {
  const auto request = PlayerScriptFrontEnd::parseCommand(GetParam().command);
  ASSERT_TRUE(request.has_value()) << GetParam().command;
  EXPECT_EQ(request->command, GetParam().expected);
  EXPECT_DOUBLE_EQ(request->position, GetParam().position);
  EXPECT_EQ(request->volume, GetParam().volume);
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores. Volume rows pass 0.0 for the position only to reach the
// member behind it. The exponent form is accepted for positions: "1.5e2" reads as 150.0.
INSTANTIATE_TEST_SUITE_P(
    Table, VocabularyCommand,
    ::testing::Values(
        CommandCase{"State", "get player state", PlayerCommand::GetPlayerState},
        CommandCase{"Play", "play", PlayerCommand::Play},
        CommandCase{"Pause", "pause", PlayerCommand::Pause},
        CommandCase{"Title", "get name of current track", PlayerCommand::GetTitle},
        CommandCase{"Artist", "get artist of current track", PlayerCommand::GetArtist},
        CommandCase{"Artwork", "get artwork url of current track", PlayerCommand::GetArtworkUrl},
        CommandCase{"Position", "get player position", PlayerCommand::GetPosition},
        CommandCase{"Duration", "get duration of current track", PlayerCommand::GetDuration},
        CommandCase{"Next", "play (next track)", PlayerCommand::NextTrack},
        CommandCase{"Previous", "play (previous track)", PlayerCommand::PreviousTrack},
        CommandCase{"SeekWhole", "set player position to 120.0", PlayerCommand::SetPosition, 120.0},
        CommandCase{"SeekFraction", "set player position to 53.76", PlayerCommand::SetPosition,
                    53.76},
        CommandCase{"SeekNegative", "set player position to -3", PlayerCommand::SetPosition, -3.0},
        CommandCase{"SeekExponent", "set player position to 1.5e2", PlayerCommand::SetPosition,
                    150.0},
        CommandCase{"Album", "get album of current track", PlayerCommand::GetAlbum},
        CommandCase{"Name", "get name", PlayerCommand::GetName},
        CommandCase{"Raisable", "get raisable", PlayerCommand::GetRaisable},
        CommandCase{"Activate", "activate", PlayerCommand::Activate},
        CommandCase{"Players", "get players", PlayerCommand::GetPlayers},
        CommandCase{"Followed", "get followed player", PlayerCommand::GetFollowedPlayer},
        CommandCase{"Volume", "get sound volume", PlayerCommand::GetSoundVolume},
        CommandCase{"SetVolume", "set sound volume to 55", PlayerCommand::SetSoundVolume, 0.0, 55},
        CommandCase{"SetVolumeSilent", "set sound volume to 0", PlayerCommand::SetSoundVolume, 0.0,
                    0},
        // Any integer compiles, as for the real player; the backends keep it to 0-100.
        CommandCase{"SetVolumeAbove", "set sound volume to 140", PlayerCommand::SetSoundVolume, 0.0,
                    140},
        CommandCase{"SetVolumeNegative", "set sound volume to -5", PlayerCommand::SetSoundVolume,
                    0.0, -5}),
    [](const auto& row) { return std::string(row.param.name); });

class NotACommand : public ::testing::TestWithParam<const char*> {};

// Takes only the absence of a request as the result; parseCommand gives no reason for a rejection.
TEST_P(NotACommand, IsRejected) {
  EXPECT_FALSE(PlayerScriptFrontEnd::parseCommand(GetParam()).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotACommand,
    ::testing::Values(
        "", "Play", "play ", " play", "get name of current track\n", "stop", "play (next track) ",
        "set player position to", "set player position to ", "set player position to 12,5",
        "set player position to 12.5 ", "set player position to  12.5",
        "set player position to 12.5s", "set player position to abc", "set player position to nan",
        "set player position to inf", "set player position to 1e999", "set player position to +3",
        "get sound volume ", "get volume", "get album of current track ", "get album", "get name ",
        "get raisable ", "activate ", "Activate", "raise", "get can raise", "follow player ",
        "follow player vlc\nplay", "get players ", "get player", "set sound volume to",
        "set sound volume to ", "set sound volume to 5.5", "set sound volume to 55 ",
        "set sound volume to  55", "set sound volume to +55", "set sound volume to 55%",
        "set sound volume to abc", "set sound volume to 0x20", "set sound volume to 99999999999",
        "set sound volume 55"));

TEST(PlayerScriptFrontEndLocale, NumbersReadWithAPointUnderAGermanLocale) {
  // A default-constructed locale is a copy of the current global one, kept here to be put back
  // later.
  std::locale previous;
  try {
    // The constructor throws when the system lacks this locale, before the global one is changed,
    // so the skip has nothing to restore.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  }
  // Both texts are parsed while the German locale is in force, but checked only after it is
  // undone. A failing ASSERT leaves the test at once and would otherwise pass the locale on to
  // later tests.
  const auto point = PlayerScriptFrontEnd::parseCommand("set player position to 53.76");
  const auto comma = PlayerScriptFrontEnd::parseCommand("set player position to 53,76");
  std::locale::global(previous);
  // Setting a named C++ locale also changes the C library's locale, so that one is set back
  // explicitly as well.
  std::setlocale(LC_ALL, "C");
  ASSERT_TRUE(point.has_value());
  EXPECT_DOUBLE_EQ(point->position, 53.76);
  EXPECT_FALSE(comma.has_value());
}

class PlayerScriptFrontEndTest : public ::testing::Test {
 protected:
  // Must stay declared before frontEnd_, which is built from it: members are initialized in the
  // order of their declaration.
  std::shared_ptr<RecordingBackend> backend_ = std::make_shared<RecordingBackend>();
  PlayerScriptFrontEnd frontEnd_{"Audrix", backend_};

  // A failing ASSERT in here returns from this helper only, and the calling test runs on. std::get
  // also pins the type: the number has to be stored as a 64-bit integer.
  static void expectSyntaxError(const ScriptOutcome& outcome) {
    EXPECT_FALSE(outcome.descriptor.has_value());
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(std::get<std::int64_t>(*outcome.error->find("number")), -2741);
  }
};

TEST_F(PlayerScriptFrontEndTest, TheGuardedFormReachesTheBackend) {
  const auto outcome = frontEnd_.execute(kGuard + "set player position to 12.5");
  ASSERT_TRUE(outcome.descriptor.has_value());
  EXPECT_EQ(outcome.descriptor->stringValue, std::optional<std::string>("answer"));
  EXPECT_FALSE(outcome.error.has_value());
  ASSERT_EQ(backend_->requests.size(), 1u);
  EXPECT_EQ(backend_->requests[0].command, PlayerCommand::SetPosition);
  EXPECT_DOUBLE_EQ(backend_->requests[0].position, 12.5);
}

// Covers three false guards: another application in both places, another one in the guard only,
// and the right one while the player is stopped. In the first two the backend still reports
// running, so it is the name that makes the guard false.
TEST_F(PlayerScriptFrontEndTest, AFalseGuardGivesAResultWithoutTextAndNoError) {
  const std::string otherApplication =
      "if application \"Other\" is running then tell application \"Other\" to get player state";
  const std::string otherGuard =
      "if application \"Other\" is running then tell application \"Audrix\" to play";
  for (const auto& source : {otherApplication, otherGuard}) {
    const auto outcome = frontEnd_.execute(source);
    ASSERT_TRUE(outcome.descriptor.has_value()) << source;
    EXPECT_FALSE(outcome.descriptor->stringValue.has_value());
    EXPECT_FALSE(outcome.error.has_value());
  }
  backend_->running = false;
  const auto outcome = frontEnd_.execute(kGuard + "get player state");
  ASSERT_TRUE(outcome.descriptor.has_value());
  EXPECT_FALSE(outcome.descriptor->stringValue.has_value());
  EXPECT_FALSE(outcome.error.has_value());
  EXPECT_TRUE(backend_->requests.empty());
}

// Here the guard holds, so the script gets as far as the tell part and fails there, with -1728
// instead of the syntax error's -2741.
TEST_F(PlayerScriptFrontEndTest, TellingAnotherApplicationBehindATrueGuardFails) {
  const auto outcome = frontEnd_.execute(
      "if application \"Audrix\" is running then tell application \"Other\" to play");
  EXPECT_FALSE(outcome.descriptor.has_value());
  ASSERT_TRUE(outcome.error.has_value());
  EXPECT_EQ(outcome.error->description(),
            R"({message = "Can't get application \"Other\"."; number = -1728})");
  EXPECT_TRUE(backend_->requests.empty());
}

// Syntax is judged before the guard. Were it the other way round, the stopped player would give a
// result without text and no error.
TEST_F(PlayerScriptFrontEndTest, AnEmptyCommandIsASyntaxErrorEvenWhileThePlayerIsNotRunning) {
  for (const bool running : {true, false}) {
    backend_->running = running;
    const auto outcome = frontEnd_.execute(kGuard);
    expectSyntaxError(outcome);
    EXPECT_EQ(outcome.error->description(),
              R"({message = "Expected expression but found end of script."; number = -2741})");
  }
  EXPECT_TRUE(backend_->requests.empty());
}

TEST_F(PlayerScriptFrontEndTest, AnUnknownCommandIsACompileErrorEvenWhileThePlayerIsNotRunning) {
  backend_->running = false;
  const auto outcome = frontEnd_.execute(kGuard + "get \"lyrics\"");
  expectSyntaxError(outcome);
  // Compares the stored message, in which the inner quotes are plain; description() would put
  // backslashes before them.
  EXPECT_EQ(std::get<std::string>(*outcome.error->find("message")),
            "Expected a command of application \"Audrix\" but found \"get \"lyrics\"\".");
}

// Adds only the parameter interface, since the fixture already derives from Test and TestWithParam
// would bring in a second Test base.
class MalformedScript : public PlayerScriptFrontEndTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(MalformedScript, IsASyntaxErrorThatNeverReachesThePlayer) {
  expectSyntaxError(frontEnd_.execute(GetParam()));
  EXPECT_TRUE(backend_->requests.empty());
}

// Most rows break the guarded form in one place: a leading blank, a capital IF, an unclosed quote,
// single quotes, a missing "then", a line break at the end. The last row shows that a command of
// blanks counts as no command.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedScript,
    ::testing::Values("", "get player state", "tell application \"Audrix\" to get player state",
                      " " + kGuard + "play",
                      "IF application \"Audrix\" is running then tell application "
                      "\"Audrix\" to play",
                      "if application \"Audrix\" is running then tell application \"Audrix\" to",
                      "if application \"Audrix is running then tell application \"Audrix\" to play",
                      "if application 'Audrix' is running then tell application 'Audrix' to play",
                      "if application \"Audrix\" is running tell application \"Audrix\" to play",
                      kGuard + "play\n", kGuard + "play\nquit", kGuard + "   "));

TEST_F(PlayerScriptFrontEndTest, ChangeHandlerGoesToTheBackend) {
  int calls = 0;
  frontEnd_.setChangeHandler([&] { ++calls; });
  // Calling an empty std::function throws, so the test stops here if the handler was not passed
  // on.
  ASSERT_TRUE(backend_->handler);
  backend_->handler();
  EXPECT_EQ(calls, 1);
}

}  // namespace

// Everything after "follow player " is the name, so "follow player VLC media player" gives "VLC
// media player" and not just its first word.
TEST(PlayerScriptFrontEndFollow, TakesThePlayersNameAsWrittenBlanksAndAll) {
  for (const std::string name : {"vlc", "vlc.instance42", "VLC media player"}) {
    const auto request = PlayerScriptFrontEnd::parseCommand("follow player " + name);
    ASSERT_TRUE(request.has_value()) << name;
    EXPECT_EQ(request->command, PlayerCommand::FollowPlayer);
    EXPECT_EQ(request->name, name);
  }
}
