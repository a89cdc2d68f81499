// Parsing melobar's command line.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "shell/CommandLine.h"

namespace {

// One accepted command line and what must come out of it. The name becomes part of the test's
// name, so it must be unique in its table and hold only letters, digits or underscores.
struct ValidRow {
  const char* name;
  std::vector<std::string> arguments;
  CommandLine::Player player;
  std::string playerName;
  std::string program;
  bool headless;
};

class ValidCommandLineTest : public ::testing::TestWithParam<ValidRow> {};

TEST_P(ValidCommandLineTest, Parses) {
  const ValidRow& row = GetParam();
  const CommandLine::Result result = CommandLine::parse(row.arguments);
  // Must be an ASSERT, since the lines below dereference commandLine; on failure it prints the
  // parser's own message.
  ASSERT_TRUE(result.commandLine) << result.error;
  EXPECT_EQ(result.commandLine->player, row.player);
  EXPECT_EQ(result.commandLine->playerName, row.playerName);
  EXPECT_EQ(result.commandLine->osascriptProgram, row.program);
  EXPECT_EQ(result.commandLine->headless, row.headless);
}

using Player = CommandLine::Player;

// A value may follow --player as the next argument or after "=", whereas the program of
// --osascript is only given here after "=". The program stays "osascript" for the other players
// too. The blank in "/opt/stand in" is kept, as the arguments arrive already split.
INSTANTIATE_TEST_SUITE_P(
    Rows, ValidCommandLineTest,
    ::testing::Values(
        ValidRow{"Nothing", {}, Player::Default, "", "osascript", false},
        ValidRow{"Demo", {"--demo"}, Player::Demo, "", "osascript", false},
        ValidRow{"HeadlessDemo", {"--headless", "--demo"}, Player::Demo, "", "osascript", true},
        ValidRow{"PlayerName", {"--player", "vlc"}, Player::Mpris, "vlc", "osascript", false},
        ValidRow{"PlayerNameJoined",
                 {"--player=mpv.instance42"},
                 Player::Mpris,
                 "mpv.instance42",
                 "osascript",
                 false},
        ValidRow{"OsascriptDefault", {"--osascript"}, Player::Osascript, "", "osascript", false},
        ValidRow{"OsascriptProgram",
                 {"--osascript=/opt/stand in", "--headless"},
                 Player::Osascript,
                 "",
                 "/opt/stand in",
                 true}),
    [](const auto& row) { return row.param.name; });

// A refused command line with the middle part of its message only; the tests add the "melobar: "
// in front and the hint at --help behind.
struct BadRow {
  const char* name;
  std::vector<std::string> arguments;
  std::string error;
};

class BadCommandLineTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadCommandLineTest, GivesOneLineOfError) {
  const CommandLine::Result result = CommandLine::parse(GetParam().arguments);
  EXPECT_FALSE(result.commandLine);
  // Compared whole, so a change to the common prefix or suffix fails every row, and a change to
  // one message its own row.
  EXPECT_EQ(result.error, std::string("melobar: ") + GetParam().error + " (see melobar --help)");
}

// "--player --headless" shows that an option is not swallowed as the missing name, and an empty
// name after "=" counts as missing too. With two player options the message names the later one,
// here --osascript.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadCommandLineTest,
    ::testing::Values(
        BadRow{"UnknownOption", {"--loud"}, "unknown option --loud"},
        BadRow{"Positional", {"vlc"}, "unexpected argument vlc"},
        BadRow{"PlayerWithoutName", {"--player"}, "--player needs a player name"},
        BadRow{
            "PlayerFollowedByOption", {"--player", "--headless"}, "--player needs a player name"},
        BadRow{"PlayerEmptyName", {"--player="}, "--player needs a player name"},
        BadRow{"OsascriptEmptyProgram", {"--osascript="}, "--osascript= needs a program"},
        BadRow{"TwoPlayers",
               {"--demo", "--osascript"},
               "only one player option may be given (--osascript after an earlier one)"}),
    [](const auto& row) { return row.param.name; });

// What the run options yield: output format, single run, a command for a running instance, and the
// options left over for the toolkit. In the rows, command is empty when none was given.
struct RunRow {
  const char* name;
  std::vector<std::string> arguments;
  bool headless;
  CommandLine::Format format;
  bool once;
  std::string command;
  std::vector<std::string> toolkitOptions;
};

class RunCommandLineTest : public ::testing::TestWithParam<RunRow> {};

TEST_P(RunCommandLineTest, Parses) {
  const RunRow& row = GetParam();
  const CommandLine::Result result = CommandLine::parse(row.arguments);
  ASSERT_TRUE(result.commandLine) << result.error;
  EXPECT_EQ(result.commandLine->headless, row.headless);
  EXPECT_EQ(result.commandLine->format, row.format);
  EXPECT_EQ(result.commandLine->once, row.once);
  EXPECT_EQ(result.commandLine->command, row.command);
  EXPECT_EQ(result.commandLine->toolkitOptions, row.toolkitOptions);
}

using Format = CommandLine::Format;
using Options = std::vector<std::string>;

// --once turns headless on by itself, while a command leaves it off and the format at its default.
// In the last row --demo is taken out and the other four arguments stay in their order:
// "-platform" brings its value "xcb" along as a separate element, "-style=Fusion" carries its own,
// and "-reverse" has none.
INSTANTIATE_TEST_SUITE_P(
    Rows, RunCommandLineTest,
    ::testing::Values(
        RunRow{"JsonByDefault", {"--headless"}, true, Format::Json, false, "", {}},
        RunRow{"Waybar", {"--headless", "--format=waybar"}, true, Format::Waybar, false, "", {}},
        RunRow{"FormatApart", {"--format", "text", "--demo"}, true, Format::Text, false, "", {}},
        RunRow{"OnceImpliesHeadless", {"--once"}, true, Format::Json, true, "", {}},
        RunRow{"TogglePanel", {"--toggle-panel"}, false, Format::Json, false, "TogglePanel", {}},
        RunRow{"PlayPause", {"--play-pause"}, false, Format::Json, false, "PlayPause", {}},
        RunRow{"Next", {"--next"}, false, Format::Json, false, "Next", {}},
        RunRow{"Previous", {"--previous"}, false, Format::Json, false, "Previous", {}},
        RunRow{"Quit", {"--quit"}, false, Format::Json, false, "Quit", {}},
        // Qt takes its own options out of argv itself; they are only let through.
        RunRow{"ToolkitOptions",
               {"-platform", "xcb", "-style=Fusion", "--demo", "-reverse"},
               false,
               Format::Json,
               false,
               "",
               Options{"-platform", "xcb", "-style=Fusion", "-reverse"}}),
    [](const auto& row) { return row.param.name; });

// Shares BadRow and its message form with the suite above; a suite of its own lets its rows reuse
// the instantiation name "Rows".
class BadRunCommandLineTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadRunCommandLineTest, GivesOneLineOfError) {
  const CommandLine::Result result = CommandLine::parse(GetParam().arguments);
  EXPECT_FALSE(result.commandLine);
  EXPECT_EQ(result.error, std::string("melobar: ") + GetParam().error + " (see melobar --help)");
}

// The cut counts bytes of the argument: "--" and 198 x make 200, then "..." follows. In the last
// row byte 200 would be the first half of a two-byte character, so the cut falls back to 199. Of
// two commands the second is the one named, and a command with any other option gets a message of
// its own.
INSTANTIATE_TEST_SUITE_P(
    Rows, BadRunCommandLineTest,
    ::testing::Values(
        BadRow{"UnknownFormat", {"--format=xml"}, "--format takes json, waybar or text"},
        BadRow{"FormatWithoutName", {"--format"}, "--format takes json, waybar or text"},
        BadRow{"TwoCommands", {"--next", "--quit"}, "one command at a time (--quit after another)"},
        BadRow{"CommandWithOptions",
               {"--toggle-panel", "--demo"},
               "--toggle-panel goes alone, without other options"},
        BadRow{"ToolkitOptionWithoutValue", {"-style"}, "-style needs a value"},
        BadRow{"UnknownSingleDash", {"-loud"}, "unknown option -loud"},
        // Echoed cut to 200 bytes, not inside a UTF-8 sequence.
        BadRow{"LongUnknownOptionCut",
               {"--" + std::string(131072, 'x')},
               "unknown option --" + std::string(198, 'x') + "..."},
        BadRow{"LongArgumentCutBeforeSequence",
               {std::string(199, 'a') + "\xc3\xa9tude"},
               "unexpected argument " + std::string(199, 'a') + "..."}),
    [](const auto& row) { return row.param.name; });

// The options that choose players and shape the text output. An empty optional means the option
// was not given, which differs from any value it can take.
struct TextOptionsRow {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> ignoredPlayers;
  std::optional<std::string> textFormat;  // parsed alike, compared as parsed
  std::optional<std::size_t> maxLength;
};

class TextOptionsCommandLineTest : public ::testing::TestWithParam<TextOptionsRow> {};

TEST_P(TextOptionsCommandLineTest, Parses) {
  const TextOptionsRow& row = GetParam();
  const CommandLine::Result result = CommandLine::parse(row.arguments);
  ASSERT_TRUE(result.commandLine) << result.error;
  EXPECT_EQ(result.commandLine->ignoredPlayers, row.ignoredPlayers);
  std::optional<TextTemplate> expected;
  if (row.textFormat) {
    // std::get throws if the row's own template does not parse, so a mistake in the table fails
    // the test instead of comparing two empty values.
    expected = std::get<TextTemplate>(TextTemplate::parse(*row.textFormat));
  }
  // Two empty optionals are equal, so rows without a template also check that none was made up.
  EXPECT_EQ(result.commandLine->textTemplate, expected);
  EXPECT_EQ(result.commandLine->maxLength, row.maxLength);
}

// Repeated --ignore-player options add up in the order given, and each name is kept as written,
// whether short or a full bus name. A length of 1 is the smallest accepted. "- {title} -" must be
// taken as the value of --text-format, although --player refuses a value that looks like an
// option.
INSTANTIATE_TEST_SUITE_P(
    Rows, TextOptionsCommandLineTest,
    ::testing::Values(
        TextOptionsRow{"Neither", {"--headless"}, {}, std::nullopt, std::nullopt},
        TextOptionsRow{"IgnoreRepeated",
                       {"--ignore-player", "firefox", "--ignore-player=org.mpris.MediaPlayer2.vlc"},
                       {"firefox", "org.mpris.MediaPlayer2.vlc"},
                       std::nullopt,
                       std::nullopt},
        // --player narrows to one name, --ignore-player then leaves instances of it out.
        TextOptionsRow{"IgnoreWithPlayer",
                       {"--player", "vlc", "--ignore-player", "vlc.instance2"},
                       {"vlc.instance2"},
                       std::nullopt,
                       std::nullopt},
        TextOptionsRow{"TemplateApartAndLength",
                       {"--text-format", "{title} by {artist}", "--max-length", "40"},
                       {},
                       "{title} by {artist}",
                       40},
        TextOptionsRow{
            "TemplateJoined", {"--text-format={title}", "--max-length=1"}, {}, "{title}", 1},
        // A template is text: it may begin with a dash.
        TextOptionsRow{"TemplateWithADash",
                       {"--text-format", "- {title} -"},
                       {},
                       "- {title} -",
                       std::nullopt}),
    [](const auto& row) { return row.param.name; });

// A second table for the same suite, so its instantiation name must differ from "Rows".
// --ignore-player is refused beside --demo or --osascript, whichever comes first. The lengths
// probe the edges: 0 lies just below the range, "40c" has a digit start but a letter left over,
// "-4" is read as a value and not as an unknown option, and twenty nines exceed 64 bits, so an
// overflow must not wrap round into the range.
INSTANTIATE_TEST_SUITE_P(
    TextOptionRows, BadRunCommandLineTest,
    ::testing::Values(
        BadRow{"IgnoreWithoutName", {"--ignore-player"}, "--ignore-player needs a player name"},
        BadRow{"IgnoreFollowedByOption",
               {"--ignore-player", "--headless"},
               "--ignore-player needs a player name"},
        BadRow{"IgnoreEmptyName", {"--ignore-player="}, "--ignore-player needs a player name"},
        BadRow{"IgnoreWithDemo",
               {"--ignore-player", "mpv", "--demo"},
               "--ignore-player is for MPRIS players, not for --demo"},
        BadRow{"IgnoreWithOsascript",
               {"--osascript=/bin/true", "--ignore-player", "mpv"},
               "--ignore-player is for MPRIS players, not for --osascript"},
        BadRow{"TemplateMissing",
               {"--text-format"},
               "--text-format needs a template, e.g. '{artist} - {title}'"},
        BadRow{"TemplateEmpty",
               {"--text-format="},
               "--text-format needs a template, e.g. '{artist} - {title}'"},
        BadRow{"TemplateUnknownField",
               {"--text-format", "{title} {year}"},
               "--text-format: unknown field {year} (the fields are {artist} {title} {album} "
               "{status} {position} {length} {player})"},
        BadRow{"TemplateUnclosed",
               {"--text-format", "{title"},
               "--text-format: a \"{\" left open in {title (write \"{{\" for the brace itself)"},
        BadRow{"LengthZero",
               {"--max-length", "0"},
               "--max-length takes a number of characters from 1 to 1000000"},
        BadRow{"LengthNotANumber",
               {"--max-length=40c"},
               "--max-length takes a number of characters from 1 to 1000000"},
        BadRow{"LengthNegative",
               {"--max-length", "-4"},
               "--max-length takes a number of characters from 1 to 1000000"},
        BadRow{"LengthHuge",
               {"--max-length", "99999999999999999999"},
               "--max-length takes a number of characters from 1 to 1000000"},
        BadRow{"LengthMissing",
               {"--max-length"},
               "--max-length takes a number of characters from 1 to 1000000"}),
    [](const auto& row) { return row.param.name; });

// --help must say what the options do: each one is in it.
TEST(CommandLineTexts, HelpNamesTheTextOptionsAndEveryField) {
  const std::string help = usageText();
  // Plain substrings: pairs such as "{artist} {title}" must stand side by side with one blank
  // between, so rewrapping the help text can fail this.
  for (const char* text :
       {"--ignore-player NAME", "--text-format TEMPLATE", "--max-length N", "{artist} {title}",
        "{album} {status}", "{position}", "{length}", "{player}", "{{ and }}"}) {
    EXPECT_NE(help.find(text), std::string::npos) << text;
  }
}

// --select-player takes a name, the player's own with blanks too, and goes alone.
TEST(SelectPlayerCommandLine, TakesOneNameAndGoesAlone) {
  for (const Options& options :
       {Options{"--select-player", "mpv"}, Options{"--select-player=VLC media player"}}) {
    const CommandLine::Result result = CommandLine::parse(options);
    ASSERT_TRUE(result.commandLine) << result.error;
    EXPECT_EQ(result.commandLine->command, "SelectPlayer");
    // The separate form has two arguments and the joined one has one, so the size tells which name
    // to expect.
    EXPECT_EQ(result.commandLine->commandArgument,
              options.size() == 2 ? "mpv" : "VLC media player");
  }
  struct Bad {
    Options options;
    std::string error;
  };
  // Only part of each message is given here and searched for. The last two rows differ in what
  // clashes: another option gives "goes alone", another command "one command at a time". In the
  // second row --quit is not taken as the name.
  for (const Bad& bad : {Bad{{"--select-player"}, "--select-player needs a player name"},
                         Bad{{"--select-player", "--quit"}, "--select-player needs a player name"},
                         Bad{{"--select-player", "mpv", "--demo"}, "--select-player goes alone"},
                         Bad{{"--next", "--select-player", "mpv"}, "one command at a time"}}) {
    const CommandLine::Result result = CommandLine::parse(bad.options);
    EXPECT_FALSE(result.commandLine) << bad.options.front();
    EXPECT_NE(result.error.find(bad.error), std::string::npos) << result.error;
  }
}

// Checked with no arguments at all, which is a valid command line, and then with the option beside
// --headless.
TEST(CommandLineNotify, IsOffUnlessAsked) {
  EXPECT_FALSE(CommandLine::parse({}).commandLine->notify);
  EXPECT_TRUE(CommandLine::parse({"--headless", "--notify"}).commandLine->notify);
}

TEST(CommandLineTexts, VersionNamesBothVersions) {
  EXPECT_EQ(versionText(), std::string("melobar ") + MELOBAR_VERSION + " (Audrix 1.0)\n");
  // Both flags are recorded and neither hides the other; parse() only reports them, so which one
  // takes effect is up to its caller.
  const CommandLine::Result result = CommandLine::parse({"--help", "--version"});
  ASSERT_TRUE(result.commandLine);
  EXPECT_TRUE(result.commandLine->help);
  EXPECT_TRUE(result.commandLine->version);
}

}  // namespace
