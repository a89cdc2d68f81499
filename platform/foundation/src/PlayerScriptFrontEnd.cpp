/*
 * Turns a script of the form `if application "A" is running then tell application "B" to COMMAND`
 * into a PlayerRequest and hands it to a PlayerBackend. The text is split first, then the command
 * is compiled, then the running guard is tested, and only after that is the backend asked to
 * perform anything. The split parts are string views into the caller's source, which has to
 * outlive them. The backend pointer may be null, which counts as a player that is not running.
 */
#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/PlayerBackend.h"

namespace platform {

namespace {

// Error numbers as the script service gives them.
constexpr std::int64_t kSyntaxError = -2741;
constexpr std::int64_t kNoSuchObject = -1728;

// The fixed pieces around the two names. The quotes belong to these pieces, so a name is just what
// lies between two of them.
constexpr std::string_view kGuardStart = "if application \"";
constexpr std::string_view kGuardToTell = "\" is running then tell application \"";
constexpr std::string_view kTellToCommand = "\" to ";
constexpr std::string_view kSetPosition = "set player position to ";
constexpr std::string_view kSetSoundVolume = "set sound volume to ";
constexpr std::string_view kFollowPlayer = "follow player ";

// All three parts are views into the text that was split and are valid only as long as it is.
struct GuardedScript {
  std::string_view guardedApplication;
  std::string_view addressedApplication;
  std::string_view command;
};

// Moves text past expected and returns true, or leaves text untouched and returns false, so a
// caller can try one prefix after another.
bool consume(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) {
    return false;
  }
  text.remove_prefix(expected.size());
  return true;
}

// An application name: everything up to the closing quote.
std::optional<std::string_view> consumeName(std::string_view& text) {
  // No escapes are recognised: the first quote ends the name, and an empty name is accepted.
  const auto end = text.find('"');
  if (end == std::string_view::npos) {
    return std::nullopt;
  }
  const auto name = text.substr(0, end);
  // The closing quote stays in text, because the fixed piece that must follow begins with it.
  text.remove_prefix(end);
  return name;
}

// Returns nothing when a fixed piece is missing or differs by as little as one blank or the case
// of a letter. The command is whatever remains, possibly empty. Whose names they are is left to
// the caller to compare.
std::optional<GuardedScript> splitGuardedScript(std::string_view text) {
  GuardedScript script;
  if (!consume(text, kGuardStart)) {
    return std::nullopt;
  }
  const auto guarded = consumeName(text);
  if (!guarded || !consume(text, kGuardToTell)) {
    return std::nullopt;
  }
  const auto addressed = consumeName(text);
  if (!addressed || !consume(text, kTellToCommand)) {
    return std::nullopt;
  }
  script.guardedApplication = *guarded;
  script.addressedApplication = *addressed;
  script.command = text;
  return script;
}

// Empty text counts as blank, since the search then finds nothing either.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// An integer as the player's vocabulary writes one: an optional '-' and digits, nothing around
// them. Any integer compiles, as it would for the real player; the backends keep it to 0-100.
std::optional<PlayerRequest> parseSoundVolume(std::string_view number) {
  int volume = 0;
  const char* const end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, volume);
  // from_chars skips no blanks and takes no '+', so " 50" and "+50" fail with an error, while
  // "50%" fails because stop lies before the end. A number outside the range of int is refused as
  // well.
  if (number.empty() || error != std::errc{} || stop != end) {
    return std::nullopt;
  }
  PlayerRequest request{PlayerCommand::SetSoundVolume};
  request.volume = volume;
  return request;
}

ScriptOutcome syntaxError(std::string message) {
  return ScriptOutcome::failure(ErrorInfo::withMessage(std::move(message), kSyntaxError));
}

}  // namespace

// There is no default label, so a compiler that checks switches can point out an enumerator that
// has not yet been sorted into changing or only reading.
bool changesPlayer(PlayerCommand command) {
  switch (command) {
    case PlayerCommand::Play:
    case PlayerCommand::Pause:
    case PlayerCommand::SetPosition:
    case PlayerCommand::NextTrack:
    case PlayerCommand::PreviousTrack:
    case PlayerCommand::SetSoundVolume:
    case PlayerCommand::Activate:
    case PlayerCommand::FollowPlayer:
      return true;
    case PlayerCommand::GetPlayerState:
    case PlayerCommand::GetTitle:
    case PlayerCommand::GetArtist:
    case PlayerCommand::GetArtworkUrl:
    case PlayerCommand::GetPosition:
    case PlayerCommand::GetDuration:
    case PlayerCommand::GetSoundVolume:
    case PlayerCommand::GetAlbum:
    case PlayerCommand::GetName:
    case PlayerCommand::GetRaisable:
    case PlayerCommand::GetPlayers:
    case PlayerCommand::GetFollowedPlayer:
      return false;
  }
  return false;
}

PlayerBackend::~PlayerBackend() = default;

// The default discards the handler, so nothing is reported through it.
void PlayerBackend::setChangeHandler(std::function<void()> /*handler*/) {}

// The default has no startup to wait for: it calls back before it returns, on the caller's own
// stack. An empty function is ignored.
void PlayerBackend::whenStartupSettled(std::function<void()> settled) {
  if (settled) {
    settled();
  }
}

PlayerScriptFrontEnd::PlayerScriptFrontEnd(std::string applicationName,
                                           std::shared_ptr<PlayerBackend> backend)
    : applicationName_(std::move(applicationName)), backend_(std::move(backend)) {}

// Compares the fixed texts as a whole before it tries the prefixes that take an argument. As
// equality is exact, "play" does not swallow "play (next track)", and a trailing blank makes a
// fixed command unknown.
std::optional<PlayerRequest> PlayerScriptFrontEnd::parseCommand(std::string_view command) {
  struct Fixed {
    std::string_view text;
    PlayerCommand command;
  };
  static constexpr Fixed kFixed[] = {
      {"get player state", PlayerCommand::GetPlayerState},
      {"play", PlayerCommand::Play},
      {"pause", PlayerCommand::Pause},
      {"get name of current track", PlayerCommand::GetTitle},
      {"get artist of current track", PlayerCommand::GetArtist},
      {"get artwork url of current track", PlayerCommand::GetArtworkUrl},
      {"get player position", PlayerCommand::GetPosition},
      {"get duration of current track", PlayerCommand::GetDuration},
      {"play (next track)", PlayerCommand::NextTrack},
      {"play (previous track)", PlayerCommand::PreviousTrack},
      {"get sound volume", PlayerCommand::GetSoundVolume},
      {"get album of current track", PlayerCommand::GetAlbum},
      {"get name", PlayerCommand::GetName},
      {"get raisable", PlayerCommand::GetRaisable},
      {"activate", PlayerCommand::Activate},
      {"get players", PlayerCommand::GetPlayers},
      {"get followed player", PlayerCommand::GetFollowedPlayer},
  };
  for (const auto& fixed : kFixed) {
    if (command == fixed.text) {
      return PlayerRequest{fixed.command};
    }
  }
  // Once a prefix has matched, command holds only the argument, and a bad argument ends the parse
  // instead of falling through to the other forms.
  if (consume(command, kSetSoundVolume)) {
    return parseSoundVolume(command);
  }
  // A player's name as --player takes it, or its own (which may have blanks): the rest of the
  // one line.
  if (consume(command, kFollowPlayer)) {
    if (command.empty() || command.find_first_of("\r\n") != std::string_view::npos) {
      return std::nullopt;
    }
    PlayerRequest request{PlayerCommand::FollowPlayer};
    request.name = std::string(command);
    return request;
  }
  if (!consume(command, kSetPosition) || command.empty()) {
    return std::nullopt;
  }
  // from_chars reads the C form whatever the global locale: a point is the decimal separator.
  double seconds = 0.0;
  const char* const end = command.data() + command.size();
  const auto [stop, error] = std::from_chars(command.data(), end, seconds);
  // "12.5" gives 12.5, while "12,5" stops at the comma and fails. from_chars also reads "inf" and
  // "nan", which isfinite turns away. A negative number is passed on as it is.
  if (error != std::errc{} || stop != end || !std::isfinite(seconds)) {
    return std::nullopt;
  }
  return PlayerRequest{PlayerCommand::SetPosition, seconds};
}

// Neither application name is compared here, unlike in execute, and the guard is not evaluated.
std::optional<PlayerRequest> PlayerScriptFrontEnd::parseScript(std::string_view source) {
  const auto script = splitGuardedScript(source);
  return script ? parseCommand(script->command) : std::nullopt;
}

// With applicationName_ "A", a script that guards "A" but addresses "B" skips the parse, since B's
// vocabulary is unknown here; it ends in kNoSuchObject while A runs and in no text while it does
// not. A script that addresses "A" with an unknown command is a syntax error in both cases.
ScriptOutcome PlayerScriptFrontEnd::execute(const std::string& source) {
  const auto script = splitGuardedScript(source);
  if (!script) {
    return syntaxError(
        "Expected the form: if application \"NAME\" is running then tell "
        "application \"NAME\" to COMMAND.");
  }
  if (isBlank(script->command)) {
    return syntaxError("Expected expression but found end of script.");
  }
  // As the real service does, the script is compiled before it runs: a command that is not in
  // the vocabulary of our application fails even while the player is not running.
  const bool addressesUs = script->addressedApplication == applicationName_;
  std::optional<PlayerRequest> request;
  if (addressesUs) {
    request = parseCommand(script->command);
    if (!request) {
      return syntaxError("Expected a command of application \"" + applicationName_ +
                         "\" but found \"" + std::string(script->command) + "\".");
    }
  }
  // A guard on any other application's name counts as not holding, whether or not that application
  // runs.
  const bool guardHolds =
      script->guardedApplication == applicationName_ && backend_ && backend_->isRunning();
  if (!guardHolds) {
    return ScriptOutcome::noText();
  }
  if (!addressesUs) {
    return ScriptOutcome::failure(ErrorInfo::withMessage(
        "Can't get application \"" + std::string(script->addressedApplication) + "\".",
        kNoSuchObject));
  }
  // request has a value here: addressesUs is true, and a failed parse has already returned.
  return backend_->perform(*request);
}

void PlayerScriptFrontEnd::setChangeHandler(std::function<void()> handler) {
  if (backend_) {
    backend_->setChangeHandler(std::move(handler));
  }
}

// The callback runs even without a backend, so a caller that waits for it is not left hanging.
void PlayerScriptFrontEnd::whenStartupSettled(std::function<void()> settled) {
  if (backend_) {
    backend_->whenStartupSettled(std::move(settled));
  } else if (settled) {
    settled();
  }
}

}  // namespace platform
