#pragma once

#include <optional>
#include <string>
#include <vector>

// melobar [--demo | --player NAME | --osascript[=PROGRAM]] [--headless] [--help] [--version]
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
  bool headless = false;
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
