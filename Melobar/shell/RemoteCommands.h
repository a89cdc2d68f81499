#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "platform/ui/Backend.h"

// The commands that `melobar --toggle-panel` and its kin send to the running desktop instance,
// on the session bus under the program's AppStream id. Each one performs an action of the
// program by its message name, as a click would.
struct RemoteCommand {
  std::string_view option;  // on the command line
  std::string_view method;  // on the bus
  std::string_view action;  // the message name it performs; empty: terminate the application
};

inline constexpr std::string_view instanceBusName = "io.github.melobar.Melobar";

// melobar --select-player NAME: the running instance follows the player NAME (the --player
// rule, or the player's own name) until it quits; refused when there is no such player.
inline constexpr std::string_view selectPlayerOption = "--select-player";
inline constexpr std::string_view selectPlayerMethod = "SelectPlayer";

inline constexpr std::array<RemoteCommand, 5> remoteCommands{{
    {"--toggle-panel", "TogglePanel", "remoteTogglePopover:"},
    {"--play-pause", "PlayPause", "togglePlay:"},
    {"--next", "Next", "goRight:"},
    {"--previous", "Previous", "goLeft:"},
    {"--quit", "Quit", ""},
}};

// The commands as the backend serves them: each sends its action along the application's
// responder chain (the application delegate takes them).
std::vector<platform::ui::InstanceCommand> instanceCommands();
