// Parsing melobar's command line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/CommandLine.h"

namespace {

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
  ASSERT_TRUE(result.commandLine) << result.error;
  EXPECT_EQ(result.commandLine->player, row.player);
  EXPECT_EQ(result.commandLine->playerName, row.playerName);
  EXPECT_EQ(result.commandLine->osascriptProgram, row.program);
  EXPECT_EQ(result.commandLine->headless, row.headless);
}

using Player = CommandLine::Player;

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

struct BadRow {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;
};

class BadCommandLineTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadCommandLineTest, GivesOneLineOfError) {
  const CommandLine::Result result = CommandLine::parse(GetParam().arguments);
  EXPECT_FALSE(result.commandLine);
  EXPECT_EQ(result.error, std::string("melobar: ") + GetParam().error + " (see melobar --help)");
}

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

TEST(CommandLineTexts, VersionNamesBothVersions) {
  EXPECT_EQ(versionText(), std::string("melobar ") + MELOBAR_VERSION + " (Audrix 1.0)\n");
  const CommandLine::Result result = CommandLine::parse({"--help", "--version"});
  ASSERT_TRUE(result.commandLine);
  EXPECT_TRUE(result.commandLine->help);
  EXPECT_TRUE(result.commandLine->version);
}

}  // namespace
