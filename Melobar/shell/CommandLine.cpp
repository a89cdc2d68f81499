#include "shell/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "Audrix/Version.h"

namespace {

constexpr std::string_view osascriptOption = "--osascript";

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
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument.starts_with("-")) {
      problem = "unknown option " + std::string(argument);
    } else {
      problem = "unexpected argument " + std::string(argument);
    }
    if (problem) {
      return Result{std::nullopt, "melobar: " + *problem + " (see melobar --help)"};
    }
  }
  return Result{line, {}};
}

std::string usageText() {
  return "Usage: melobar [--demo | --player NAME | --osascript[=PROGRAM]] [--headless]\n"
         "               [--help] [--version]\n"
         "\n"
         "Shows the track playing in a music player in the status bar, with a now-playing\n"
         "panel behind a click on it.\n"
         "\n"
         "Player (one at most; by default whatever player is active on the session bus\n"
         "over MPRIS: mpv with mpv-mpris, VLC, Rhythmbox, Elisa, browsers ... -- a playing\n"
         "one first, then the one that played last):\n"
         "  --demo                the built-in demo player\n"
         "  --player NAME         only the MPRIS player org.mpris.MediaPlayer2.NAME\n"
         "                        (an .instanceN suffix may follow), e.g. --player vlc\n"
         "  --osascript[=PROGRAM] runs each player command as PROGRAM -e SCRIPT\n"
         "                        (PROGRAM defaults to osascript)\n"
         "\n"
         "Other options:\n"
         "  --headless            no windows: the status item is printed on standard output,\n"
         "                        one JSON line per visible change, e.g.\n"
         "                        {\"title\":\"Artist - Title \",\"image\":null}\n"
         "                        (also the case when no display is available)\n"
         "  --help                this text\n"
         "  --version             the program's and the Audrix library's versions\n";
}

std::string versionText() {
  char audrix[32];
  // The library's version is a number such as 1.0; keep its fractional digit.
  std::snprintf(audrix, sizeof audrix,
                std::floor(AudrixVersionNumber) == AudrixVersionNumber ? "%.1f" : "%g",
                AudrixVersionNumber);
  return std::string("melobar ") + MELOBAR_VERSION + " (Audrix " + audrix + ")\n";
}
