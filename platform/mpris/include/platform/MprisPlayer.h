#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Export.h"
#include "platform/ScriptService.h"

namespace platform {

struct MprisOptions {
  // A player's name: org.mpris.MediaPlayer2.NAME, or NAME.instanceN, .instance-N or
  // .instance_N. None: follow the active player (a playing one first, then the one that played
  // most recently, then any). playerctld is never followed.
  std::optional<std::string> playerName;
  // The application name the guarded scripts address ("Audrix").
  std::string applicationName = "Audrix";
  // Players never followed, each named as playerName is (its instances with it).
  std::vector<std::string> ignoredPlayers{};
};

// Real players over MPRIS on the session bus, behind the player script front end. Never waits
// for the bus: while it cannot be reached no player is running, and it is tried again (the
// loss and the return are each one line on standard error).
PLATFORM_API std::shared_ptr<ScriptService> makeMprisScriptService(const MprisOptions& options);

}  // namespace platform
