#include "shell/CommandLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "Audrix/Version.h"
#include "shell/RemoteCommands.h"

namespace {

constexpr std::string_view osascriptOption = "--osascript";

// Qt's own options that the QApplication takes out of argv: those that take a value (after a
// space or an '='), and flags.
constexpr std::array<std::string_view, 8> toolkitValueOptions{
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
    "-style",    "-stylesheet",         "-display",       "-qwindowgeometry"};
constexpr std::array<std::string_view, 3> toolkitFlags{"-reverse", "-sync", "-widgetcount"};

std::optional<CommandLine::Format> formatNamed(std::string_view name) {
  if (name == "json") {
    return CommandLine::Format::Json;
  }
  if (name == "waybar") {
    return CommandLine::Format::Waybar;
  }
  if (name == "text") {
    return CommandLine::Format::Text;
  }
  return std::nullopt;
}

// What the user typed, cut to a length a message line can hold.
std::string echoed(std::string_view argument) {
  constexpr std::size_t maxBytes = 200;
  if (argument.size() <= maxBytes) {
    return std::string(argument);
  }
  std::size_t cut = maxBytes;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return std::string(argument.substr(0, cut)) + "...";
}

}  // namespace

CommandLine::Result CommandLine::parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool playerChosen = false;
  const auto choosePlayer = [&](Player player,
                                std::string_view option) -> std::optional<std::string> {
    if (playerChosen) {
      return "only one player option may be given (" + std::string(option) +
             " after an earlier one)";
    }
    playerChosen = true;
    line.player = player;
    return std::nullopt;
  };

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    std::optional<std::string> problem;
    if (argument == "--demo") {
      problem = choosePlayer(Player::Demo, argument);
    } else if (argument == "--player" || argument.starts_with("--player=")) {
      problem = choosePlayer(Player::Mpris, "--player");
      if (argument == "--player") {
        if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("-")) {
          problem = "--player needs a player name";
        } else {
          line.playerName = arguments[++i];
        }
      } else {
        line.playerName = std::string(argument.substr(std::string_view("--player=").size()));
      }
      if (!problem && line.playerName.empty()) {
        problem = "--player needs a player name";
      }
    } else if (argument == osascriptOption || argument.starts_with("--osascript=")) {
      problem = choosePlayer(Player::Osascript, osascriptOption);
      if (argument != osascriptOption) {
        line.osascriptProgram = std::string(argument.substr(osascriptOption.size() + 1));
        if (!problem && line.osascriptProgram.empty()) {
          problem = "--osascript= needs a program";
        }
      }
    } else if (argument == "--headless") {
      line.headless = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
      std::string_view name;
      if (argument == "--format") {
        if (i + 1 < arguments.size()) {
          name = arguments[++i];
        }
      } else {
        name = argument.substr(std::string_view("--format=").size());
      }
      if (const auto format = formatNamed(name)) {
        line.format = *format;
        line.headless = true;
      } else {
        problem = "--format takes json, waybar or text";
      }
    } else if (argument == selectPlayerOption ||
               argument.starts_with(std::string(selectPlayerOption) + "=")) {
      std::string name;
      if (argument == selectPlayerOption) {
        if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-")) {
          name = arguments[++i];
        }
      } else {
        name = std::string(argument.substr(selectPlayerOption.size() + 1));
      }
      if (!line.command.empty()) {
        problem = "one command at a time (" + std::string(selectPlayerOption) + " after another)";
      } else if (name.empty()) {
        problem = std::string(selectPlayerOption) + " needs a player name";
      } else {
        line.command = std::string(selectPlayerMethod);
        line.commandArgument = name;
      }
    } else if (argument == "--notify") {
      line.notify = true;
    } else if (argument == "--once") {
      line.once = true;
      line.headless = true;
    } else if (const auto* command =
                   std::find_if(remoteCommands.begin(), remoteCommands.end(),
                                [&](const RemoteCommand& c) { return c.option == argument; });
               command != remoteCommands.end()) {
      if (!line.command.empty()) {
        problem = "one command at a time (" + std::string(argument) + " after another)";
      } else {
        line.command = command->method;
      }
    } else if (std::find(toolkitFlags.begin(), toolkitFlags.end(), argument) !=
               toolkitFlags.end()) {
      line.toolkitOptions.emplace_back(argument);
    } else if (const auto* option = std::find_if(
                   toolkitValueOptions.begin(), toolkitValueOptions.end(),
                   [&](std::string_view o) {
                     return argument == o ||
                            (argument.starts_with(o) && argument.substr(o.size()).starts_with("="));
                   });
               option != toolkitValueOptions.end()) {
      line.toolkitOptions.emplace_back(argument);
      if (argument == *option) {
        if (i + 1 >= arguments.size()) {
          problem = std::string(argument) + " needs a value";
        } else {
          line.toolkitOptions.push_back(arguments[++i]);
        }
      }
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument.starts_with("-")) {
      problem = "unknown option " + echoed(argument);
    } else {
      problem = "unexpected argument " + echoed(argument);
    }
    if (problem) {
      return Result{std::nullopt, "melobar: " + *problem + " (see melobar --help)"};
    }
  }
  const bool selects = line.command == selectPlayerMethod;
  if (!line.command.empty() &&
      arguments.size() > (selects && arguments.front() == selectPlayerOption ? 2u : 1u)) {
    const auto* command =
        std::find_if(remoteCommands.begin(), remoteCommands.end(),
                     [&](const RemoteCommand& c) { return c.method == line.command; });
    const std::string_view option = selects ? selectPlayerOption : command->option;
    return Result{std::nullopt, "melobar: " + std::string(option) +
                                    " goes alone, without other options (see melobar --help)"};
  }
  return Result{line, {}};
}

std::string usageText() {
  return "Usage: melobar [--demo | --player NAME | --osascript[=PROGRAM]]\n"
         "               [--headless [--format=json|waybar|text] [--once]]\n"
         "               [--notify] [--help] [--version]\n"
         "       melobar --toggle-panel | --play-pause | --next | --previous | --quit\n"
         "       melobar --select-player NAME\n"
         "\n"
         "Shows the track playing in a music player in the status bar, with a now-playing\n"
         "panel behind a click on it.\n"
         "\n"
         "Player (one at most; by default whatever player is active on the session bus\n"
         "over MPRIS: mpv with mpv-mpris, VLC, Rhythmbox, Elisa, browsers ... -- a playing\n"
         "one first, then the one that played last):\n"
         "  --demo                the built-in demo player\n"
         "  --player NAME         only the MPRIS player org.mpris.MediaPlayer2.NAME\n"
         "                        (an .instanceN, .instance-N or .instance_N suffix may\n"
         "                        follow), e.g. --player vlc (playerctld, a proxy of\n"
         "                        the others, is never followed)\n"
         "  --osascript[=PROGRAM] runs each player command as PROGRAM -e SCRIPT\n"
         "                        (PROGRAM defaults to osascript)\n"
         "\n"
         "Other options:\n"
         "  --headless            no windows: the status item goes to standard output,\n"
         "                        one line per visible change, for other bars (also the\n"
         "                        case without a display); ends when its reader goes away.\n"
         "                        Failed player commands go to standard error then\n"
         "  --format=FORMAT       the form of those lines (implies --headless):\n"
         "                        json (the default), e.g.\n"
         "                        {\"title\":\"Artist - Title \",\"image\":null}\n"
         "                        waybar: Waybar's custom-module JSON (text, tooltip,\n"
         "                        class playing, paused or none, alt)\n"
         "                        text: the text alone; an empty line for the icon\n"
         "  --once                print the current line once the player found at start\n"
         "                        has answered (at most a second after the bus did; at\n"
         "                        once with no player), then exit (implies --headless)\n"
         "  --notify              a desktop notification with the track's artwork\n"
         "                        whenever the track changes (not on pause or seek);\n"
         "                        each one replaces the one before\n"
         "  --help                this text\n"
         "  --version             the program's and the Audrix library's versions\n"
         "\n"
         "Commands to the running desktop instance, over the session bus; each exits 0\n"
         "once done, or 1 when no instance runs:\n"
         "  --toggle-panel        open the now-playing panel at the pointer, or close it\n"
         "  --play-pause          play or pause the player\n"
         "  --next, --previous    skip to the next or the previous track\n"
         "  --quit                end the instance\n"
         "  --select-player NAME  follow the player NAME (as --player names it, or by\n"
         "                        its own name, e.g. \"VLC media player\") until it quits;\n"
         "                        exit 1 when there is no such player\n"
         "\n"
         "Qt's own options (-platform NAME, -style NAME, -stylesheet FILE, -display NAME,\n"
         "-platformtheme NAME, -reverse ...) go to the desktop's toolkit, as do its\n"
         "environment variables: QT_QPA_PLATFORM (e.g. xcb or wayland), QT_STYLE_OVERRIDE,\n"
         "QT_SCALE_FACTOR, QT_QPA_PLATFORMTHEME.\n";
}

std::string versionText() {
  char audrix[32];
  // The library's version is a number such as 1.0; keep its fractional digit.
  std::snprintf(audrix, sizeof audrix,
                std::floor(AudrixVersionNumber) == AudrixVersionNumber ? "%.1f" : "%g",
                AudrixVersionNumber);
  return std::string("melobar ") + MELOBAR_VERSION + " (Audrix " + audrix + ")\n";
}
