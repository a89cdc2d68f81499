#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Export.h"
#include "platform/ScriptService.h"

namespace platform {

// The player vocabulary: every command the bridge sends, as a typed request.
enum class PlayerCommand {
  GetPlayerState,     // "get player state"
  Play,               // "play"
  Pause,              // "pause"
  GetTitle,           // "get name of current track"
  GetArtist,          // "get artist of current track"
  GetArtworkUrl,      // "get artwork url of current track"
  GetPosition,        // "get player position"            (seconds, decimal text)
  GetDuration,        // "get duration of current track"  (milliseconds, decimal text)
  SetPosition,        // "set player position to X"       (X seconds)
  NextTrack,          // "play (next track)"
  PreviousTrack,      // "play (previous track)"
  GetSoundVolume,     // "get sound volume"               (integer text, 0-100)
  SetSoundVolume,     // "set sound volume to N"          (N an integer)
  GetAlbum,           // "get album of current track"
  GetName,            // "get name"                       (the player's own name, e.g. "mpv")
  GetRaisable,        // "get raisable"                   ("true" when activate can show it)
  Activate,           // "activate"                       (brings the player's window forward)
  GetPlayers,         // "get players"      (one line per player: NAME, a tab, its own name)
  GetFollowedPlayer,  // "get followed player"  (NAME of the one the others are about)
  FollowPlayer,       // "follow player NAME"   (that one from now on; answers its NAME)
};

// Whether the command changes the player (a press, a seek, the volume, the player followed), as
// opposed to a read of what it is doing.
PLATFORM_API bool changesPlayer(PlayerCommand command);

struct PlayerRequest {
  PlayerCommand command;
  double position = 0.0;  // SetPosition only
  int volume = 0;         // SetSoundVolume only, as written: each backend keeps it to 0-100
  std::string name{};     // FollowPlayer only
};

// A player behind the script front end. perform() answers like the real player would: a text
// for the queries, a descriptor without text for the commands, or a failure with error info.
class PLATFORM_API PlayerBackend {
 public:
  virtual ~PlayerBackend();
  virtual bool isRunning() = 0;
  virtual ScriptOutcome perform(const PlayerRequest& request) = 0;
  // See ScriptService::setChangeHandler.
  virtual void setChangeHandler(std::function<void()> handler);
  // See ScriptService::whenStartupSettled.
  virtual void whenStartupSettled(std::function<void()> settled);
};

// Accepts exactly the guarded one-line form
//   if application "NAME" is running then tell application "NAME" to COMMAND
// for its application name, parses COMMAND against the player vocabulary and hands it to the
// backend. A script addressing another application sees it as not running. Any other text is a
// compile error with error information, as the real script service gives.
class PLATFORM_API PlayerScriptFrontEnd : public ScriptService {
 public:
  PlayerScriptFrontEnd(std::string applicationName, std::shared_ptr<PlayerBackend> backend);
  ScriptOutcome execute(const std::string& source) override;
  void setChangeHandler(std::function<void()> handler) override;
  void whenStartupSettled(std::function<void()> settled) override;

  // COMMAND alone, e.g. "set player position to 12.5" or "set sound volume to 55"; none when it
  // is not in the vocabulary.
  static std::optional<PlayerRequest> parseCommand(std::string_view command);
  // The COMMAND of a script in the guarded form, parsed as above, whatever application it names;
  // none for any other text.
  static std::optional<PlayerRequest> parseScript(std::string_view source);

 private:
  std::string applicationName_;
  std::shared_ptr<PlayerBackend> backend_;
};

}  // namespace platform
