/*
 * Turns the arguments after the program's name into a CommandLine, or into one line of error text,
 * and builds the texts of --help and --version. The parser walks the arguments once from left to
 * right, lets an option take the argument after it as its value, and stops at the first problem.
 * Rules that concern several options together, such as a command going alone, are checked after
 * the walk, so the order of the arguments does not matter to them. Nothing is printed or run here:
 * the caller gets a Result and acts on it.
 */
#include "shell/CommandLine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <variant>

#include "Audrix/Version.h"
#include "shell/RemoteCommands.h"

namespace {

constexpr std::string_view osascriptOption = "--osascript";

// Qt's own options that the QApplication takes out of argv: those that take a value (after a
// space or an '='), and flags.
constexpr std::array<std::string_view, 8> toolkitValueOptions{
    "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
    "-style",    "-stylesheet",         "-display",       "-qwindowgeometry"};
// Compared whole, so "-reverse=1" is not taken as a flag and ends up as an unknown option.
constexpr std::array<std::string_view, 3> toolkitFlags{"-reverse", "-sync", "-widgetcount"};

// The match is exact and case-sensitive: "JSON" gives none. An empty name gives none too, which is
// how --format without a value reaches its error message.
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
  // Counted in bytes, not characters; the three dots come on top, so a cut argument takes at most
  // 203 bytes.
  constexpr std::size_t maxBytes = 200;
  if (argument.size() <= maxBytes) {
    return std::string(argument);
  }
  // The loop looks at the first byte left out. If that byte continues a character, the cut moves
  // back to the character's lead byte and the whole character goes: with a three-byte character at
  // bytes 199 to 201, the cut goes from 200 to 199.
  std::size_t cut = maxBytes;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(argument[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  return std::string(argument.substr(0, cut)) + "...";
}

// The most --max-length takes: far more than any bar shows, and no overflow on the way.
constexpr std::size_t maxLengthLimit = 1000000;

// Reads a plain decimal number from 1 to maxLengthLimit. Signs, spaces and units give none, as the
// text must be digits only; leading zeros pass, so "0080" is 80.
std::optional<std::size_t> characterCount(std::string_view text) {
  // Seven digits are as many as maxLengthLimit has. This test has to come before std::stoul, which
  // throws on text without a number and on one too large for its type; after it the largest
  // possible value is 9999999, which the range check below turns down.
  if (text.empty() || text.size() > 7 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const std::size_t count = std::stoul(std::string(text));
  if (count < 1 || count > maxLengthLimit) {
    return std::nullopt;
  }
  return count;
}

}  // namespace

// Options that hold one value may be repeated, and the last one wins, while --ignore-player adds
// to a list. The player options and the commands are the exceptions: a second one is an error. On
// an error the partly filled line is dropped, so a branch may store a value before its problem is
// known.
CommandLine::Result CommandLine::parse(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool playerChosen = false;
  // Shared by --demo, --player and --osascript, so that two of them, or the same one twice, are
  // refused. A separate flag is kept instead of comparing line.player with its default. Returns
  // the problem, or none once the player is set.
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
    // A view of the option itself, which stays put when a branch moves i on to the value; messages
    // written after that still name the option.
    const std::string_view argument = arguments[i];
    std::optional<std::string> problem;
    // The value of `--name VALUE` or `--name=VALUE`; none when there is none. With
    // `optionLike`, a next argument that starts with "-" may be the value (a template may).
    const auto valueOf = [&](std::string_view name, bool optionLike) -> std::optional<std::string> {
      // Call this only after isOption said yes for the same name: an argument that differs from
      // the name is then known to be the name, an '=' and the value, and the + 1 skips the '='.
      // For "--max-length=40" the result is "40"; for "--max-length=" it is an empty string, not
      // none, so callers check for both.
      if (argument != name) {
        return std::string(argument.substr(name.size() + 1));
      }
      if (i + 1 >= arguments.size() || (!optionLike && arguments[i + 1].starts_with("-"))) {
        return std::nullopt;
      }
      // Moving i here keeps the loop from reading the value again as an argument of its own.
      return arguments[++i];
    };
    // The '=' is required right after the name, so "--max-lengthy" does not pass for
    // "--max-length".
    const auto isOption = [&](std::string_view name) {
      return argument == name ||
             (argument.starts_with(name) && argument.substr(name.size()).starts_with("="));
    };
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
      // Catches "--player=" and an empty argument after --player. An earlier problem, such as a
      // second player option, keeps its own message.
      if (!problem && line.playerName.empty()) {
        problem = "--player needs a player name";
      }
    } else if (argument == osascriptOption || argument.starts_with("--osascript=")) {
      // The program is taken only from the '=' form, since it is optional: in "--osascript foo",
      // foo is not the program but an unexpected argument. Without '=' the default in
      // osascriptProgram stays.
      problem = choosePlayer(Player::Osascript, osascriptOption);
      if (argument != osascriptOption) {
        line.osascriptProgram = std::string(argument.substr(osascriptOption.size() + 1));
        if (!problem && line.osascriptProgram.empty()) {
          problem = "--osascript= needs a program";
        }
      }
    } else if (isOption("--ignore-player")) {
      const auto name = valueOf("--ignore-player", false);
      if (!name || name->empty()) {
        problem = "--ignore-player needs a player name";
      } else {
        line.ignoredPlayers.push_back(*name);
      }
    } else if (isOption("--text-format")) {
      // As the next argument is taken whatever it starts with, "--text-format --once" makes
      // "--once" the template and does not set once.
      const auto source = valueOf("--text-format", true);
      if (!source || source->empty()) {
        problem = "--text-format needs a template, e.g. '{artist} - {title}'";
      } else {
        // Yields either the template or a message saying what is wrong with it, so a bad template
        // is reported at start and not when the text is first made.
        auto parsedTemplate = TextTemplate::parse(*source);
        if (auto* made = std::get_if<TextTemplate>(&parsedTemplate)) {
          line.textTemplate = std::move(*made);
        } else {
          problem = "--text-format: " + std::get<std::string>(parsedTemplate);
        }
      }
    } else if (isOption("--max-length")) {
      const auto value = valueOf("--max-length", false);
      // A missing value and a bad number both leave maxLength empty, and the one message below
      // serves for both.
      line.maxLength = value ? characterCount(*value) : std::nullopt;
      if (!line.maxLength) {
        problem =
            "--max-length takes a number of characters from 1 to " + std::to_string(maxLengthLimit);
      }
    } else if (argument == "--headless") {
      line.headless = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
      std::string_view name;
      if (argument == "--format") {
        // No test for a leading "-" is needed here: such an argument is not a format name and
        // fails below with the same message as a missing one.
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
      // Tested before the name, so a second command is reported as such even when its name is
      // missing too.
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
      // A command given twice is refused here as well, not only two different ones.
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
      // Kept in the form it was typed: "-style=Fusion" adds one entry, "-style Fusion" adds two,
      // the option and then its value.
      line.toolkitOptions.emplace_back(argument);
      if (argument == *option) {
        // Only the end of the arguments counts as a missing value; a next argument that starts
        // with "-" is taken as the value.
        if (i + 1 >= arguments.size()) {
          problem = std::string(argument) + " needs a value";
        } else {
          line.toolkitOptions.push_back(arguments[++i]);
        }
      }
    } else if (argument == "--help" || argument == "-h") {
      // Only noted, and parsing goes on: a wrong argument after --help still gives an error.
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument.starts_with("-")) {
      // Has to stay behind the branches for known options, as it takes whatever else starts with
      // "-", a lone "-" included.
      problem = "unknown option " + echoed(argument);
    } else {
      problem = "unexpected argument " + echoed(argument);
    }
    if (problem) {
      return Result{std::nullopt, "melobar: " + *problem + " (see melobar --help)"};
    }
  }
  // Checked after the loop because --ignore-player may come before or after the player option.
  if (!line.ignoredPlayers.empty() &&
      (line.player == Player::Demo || line.player == Player::Osascript)) {
    // Those stand for one player of their own: nothing to pass over, and a bar's line that
    // says otherwise is a mistake worth hearing about.
    return Result{std::nullopt,
                  std::string("melobar: --ignore-player is for MPRIS players, not for ") +
                      (line.player == Player::Demo ? "--demo" : "--osascript") +
                      " (see melobar --help)"};
  }
  // A command may fill the whole line and no more: two arguments for "--select-player NAME", one
  // for "--select-player=NAME" and the other commands. "--select-player vlc --once" has 3, over
  // its limit of 2; "--once --quit" has 2, over its limit of 1.
  const bool selects = line.command == selectPlayerMethod;
  if (!line.command.empty() &&
      arguments.size() > (selects && arguments.front() == selectPlayerOption ? 2u : 1u)) {
    // Finds the option's spelling again from the method stored in the line. The result is read
    // only when selects is false; the method was then copied from this same table, so the search
    // finds an entry.
    const auto* command =
        std::find_if(remoteCommands.begin(), remoteCommands.end(),
                     [&](const RemoteCommand& c) { return c.method == line.command; });
    const std::string_view option = selects ? selectPlayerOption : command->option;
    return Result{std::nullopt, "melobar: " + std::string(option) +
                                    " goes alone, without other options (see melobar --help)"};
  }
  return Result{line, {}};
}

// Written by hand, not built from the tables above: an option added to or changed in the parser
// needs its lines here too.
std::string usageText() {
  return "Usage: melobar [--demo | --player NAME | --osascript[=PROGRAM]]\n"
         "               [--ignore-player NAME]...\n"
         "               [--headless [--format=json|waybar|text] [--once]]\n"
         "               [--text-format TEMPLATE] [--max-length N]\n"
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
         "  --ignore-player NAME  never follow the MPRIS player NAME (named as for\n"
         "                        --player, instances too); may be given again for\n"
         "                        more players. Not with --demo or --osascript\n"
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
         "  --text-format TEMPLATE\n"
         "                        the status item's text (the desktop's item and every\n"
         "                        --format) made from the fields {artist} {title}\n"
         "                        {album} {status} (playing or paused) {position}\n"
         "                        {length} (as the panel writes times, 01:05) and\n"
         "                        {player} (the name --player takes, e.g. mpv), e.g.\n"
         "                        '{title} by {artist}'; {{ and }} for the braces. A\n"
         "                        field the player does not give is empty. Shown while\n"
         "                        the player gives a title or an artist, the icon\n"
         "                        otherwise (and for an empty text). Without it:\n"
         "                        \"Artist - Title \", the icon while there is no artist\n"
         "  --max-length N        at most N characters of that text, the last of them\n"
         "                        \"\u2026\" when there were more\n"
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

// A whole number goes through "%.1f", because "%g" would print 1.0 as "1"; others go through "%g",
// which prints 1.25 as "1.25" without trailing zeros.
std::string versionText() {
  char audrix[32];
  // The library's version is a number such as 1.0; keep its fractional digit.
  std::snprintf(audrix, sizeof audrix,
                std::floor(AudrixVersionNumber) == AudrixVersionNumber ? "%.1f" : "%g",
                AudrixVersionNumber);
  return std::string("melobar ") + MELOBAR_VERSION + " (Audrix " + audrix + ")\n";
}
