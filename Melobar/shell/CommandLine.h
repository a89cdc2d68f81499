#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "shell/TextTemplate.h"

// melobar [--demo | --player NAME | --osascript[=PROGRAM]] [--ignore-player NAME]...
//         [--headless [--format=F] [--once]] [--text-format TEMPLATE] [--max-length N]
//         [--notify] [--help] [--version] [Qt's own options]
// melobar --toggle-panel | --play-pause | --next | --previous | --quit | --select-player NAME
struct CommandLine {
  enum class Player {
    Default,    // no player option given
    Demo,       // --demo
    Mpris,      // --player NAME
    Osascript,  // --osascript[=PROGRAM]
  };

  Player player = Player::Default;
  std::string playerName;                      // --player
  std::string osascriptProgram = "osascript";  // --osascript=PROGRAM
  std::vector<std::string> ignoredPlayers;     // --ignore-player, each as given
  bool headless = false;                       // also set by --format and --once
  enum class Format { Json, Waybar, Text };
  Format format = Format::Json;  // --format=json|waybar|text
  bool once = false;             // --once
  // --text-format and --max-length: none keeps the status item's own text, unshortened.
  std::optional<TextTemplate> textTemplate;
  std::optional<std::size_t> maxLength;
  bool notify = false;           // --notify: a desktop notification on each new track
  // The bus method of the command to send to the running instance (--toggle-panel ...), or
  // empty for a run of the program itself.
  std::string command;
  std::optional<std::string> commandArgument;  // --select-player NAME: the NAME
  // Qt's own options (-platform xcb, -style=Fusion, -reverse ...), left in argv for Qt.
  std::vector<std::string> toolkitOptions;
  bool help = false;
  bool version = false;

  struct Result;
  // The arguments after the program's name.
  static Result parse(const std::vector<std::string>& arguments);
};

struct CommandLine::Result {
  std::optional<CommandLine> commandLine;
  std::string error;  // one line, without the line feed, when commandLine is none
};

// The texts of --help and --version, each ending in a line feed.
std::string usageText();
std::string versionText();
