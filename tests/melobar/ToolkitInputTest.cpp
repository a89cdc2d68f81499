// Qt's options and variables checked before Qt sees them, against a made-up environment: a
// plugin folder with xcb, offscreen and wayland, one X display and one Wayland display that
// answer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/ToolkitInput.h"

namespace {

// `variables` is laid over the fixture's defaults, so a row lists just what differs. An empty
// value means the variable is set but empty, which is not the same as absent.
struct InputRow {
  const char* name;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> variables;
  const char* problem;  // words of the line; none: Qt may start
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a row. The name is
// enough, and one row carries an argument of 100,000 characters.
void PrintTo(const InputRow& row, std::ostream* out) {
  *out << row.name;
}

class ToolkitInputTest : public ::testing::TestWithParam<InputRow> {
 protected:
  // The plugin files hold only a word of text, so what counts as installed is decided from their
  // names. The style sheet is a real regular file for the row that expects one to be accepted.
  ToolkitInputTest() {
    std::filesystem::create_directories(folder / "platforms");
    for (const char* plugin : {"libqxcb.so", "libqoffscreen.so", "libqwayland-generic.so"}) {
      std::ofstream(folder / "platforms" / plugin) << "plugin";
    }
    std::ofstream(folder / "small.qss") << "QWidget { color: red; }";
  }
  ~ToolkitInputTest() override { std::filesystem::remove_all(folder); }

  // Puts a row through the real command-line parser and then through the check, with everything
  // the check asks of the system answered from here.
  std::optional<std::string> problemOf(const InputRow& row) {
    std::vector<std::string> arguments{"--demo"};
    for (const std::string& argument : row.arguments) {
      // "SMALL" stands for the style sheet's path, which the static rows can't know because the
      // folder is made for each test.
      arguments.push_back(argument == "SMALL" ? (folder / "small.qss").string() : argument);
    }
    const CommandLine::Result parsed = CommandLine::parse(arguments);
    EXPECT_TRUE(parsed.commandLine) << parsed.error;
    ToolkitEnvironment environment;
    // With no changes from the row, there is an X display that answers and no Wayland display
    // named.
    std::map<std::string, std::string> variables{{"DISPLAY", ":5"},
                                                 {"XDG_RUNTIME_DIR", "/run/user/7"}};
    for (const auto& [name, value] : row.variables) {
      variables[name] = value;
    }
    // The map is captured by value, so the function doesn't depend on this local. A name not in
    // the map gives no value, while one set to "" gives an empty string.
    environment.variable = [variables](const std::string& name) -> std::optional<std::string> {
      const auto found = variables.find(name);
      return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
    environment.pluginFolder = folder.string();
    // No server is contacted: just ":5" and one socket path answer. That path is the runtime
    // folder joined with the display's name, so a row that changes either variable makes the
    // Wayland display unreachable, unless it gives the whole path itself.
    environment.displayReachable = [](const std::string& name) { return name == ":5"; };
    environment.waylandReachable = [](const std::string& path) {
      return path == "/run/user/7/wayland-0";
    };
    return toolkitInputProblem(*parsed.commandLine, environment);
  }

  // The test's name gives each row a folder of its own, so rows run in parallel don't delete each
  // other's files. A parameterised name contains a slash, which makes this a nested path and is
  // why the constructor creates all the directories. `current_test_info` is null outside a running
  // test, so this can't become a static member.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("melobar-toolkit-input-" +
       std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
       ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Besides the expected words, each problem must be a single line with the program's prefix and
// under 400 bytes. The LongPlatformCut row relies on that last limit: its platform name has to be
// shortened before it goes into the message.
TEST_P(ToolkitInputTest, TurnsAwayWhatQtWouldAbortOrHangOn) {
  const InputRow& row = GetParam();
  const std::optional<std::string> problem = problemOf(row);
  if (row.problem == nullptr) {
    // The dereference is evaluated only if the expectation fails, and then there is a problem to
    // print.
    EXPECT_FALSE(problem) << *problem;
    return;
  }
  ASSERT_TRUE(problem);
  EXPECT_TRUE(problem->starts_with("melobar: ")) << *problem;
  EXPECT_NE(problem->find(row.problem), std::string::npos) << *problem;
  EXPECT_EQ(problem->find('\n'), std::string::npos);
  EXPECT_LT(problem->size(), 400u);
}

// A platform name matches in any case and without what follows its colon, and a list passes if one
// entry is installed: "eglfs;xcb" does through xcb. The option wins over the variable. With both
// displays named, X is the one checked, so ":98" fails although wayland-0 would answer; with
// DISPLAY empty the Wayland display is checked instead, under the name wayland-0 when none is
// given. /dev/zero never ends, so a style sheet must be a regular file. An empty scale factor
// passes like an unset one, 1.5 is accepted and 8.5 is too large.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToolkitInputTest,
    ::testing::Values(
        InputRow{"Default", {}, {}, nullptr},
        InputRow{"Offscreen", {"-platform", "offscreen"}, {}, nullptr},
        InputRow{"OffscreenWithoutDisplay", {"-platform=offscreen"}, {{"DISPLAY", ""}}, nullptr},
        InputRow{"PlatformCase", {"-platform", "XCB:nomitshm"}, {}, nullptr},
        InputRow{"ListFallsBackToInstalled", {}, {{"QT_QPA_PLATFORM", "eglfs;xcb"}}, nullptr},
        InputRow{
            "OptionBeforeVariable", {"-platform", "xcb"}, {{"QT_QPA_PLATFORM", "bogus"}}, nullptr},
        InputRow{"UnknownPlatform", {"-platform", "bogus"}, {}, "unknown Qt platform bogus"},
        InputRow{"UnknownVariable", {}, {{"QT_QPA_PLATFORM", "bogus"}}, "QT_QPA_PLATFORM"},
        InputRow{"KnownButNotInstalled", {"-platform", "eglfs"}, {}, "unknown Qt platform"},
        InputRow{"PluginPathAddsFolders",
                 {"-platform", "vnc", "-platformpluginpath", "/nonexistent"},
                 {},
                 "unknown Qt platform vnc"},
        InputRow{"LongPlatformCut",
                 {"-platform", std::string(100000, 'p')},
                 {},
                 "unknown Qt platform ppp"},
        InputRow{"UnreachableDisplayOption", {"-display", ":97"}, {}, "cannot reach"},
        InputRow{"UnreachableDisplayVariable", {}, {{"DISPLAY", ":98"}}, "(DISPLAY)"},
        InputRow{"NoDisplayForXcb", {"-platform", "xcb"}, {{"DISPLAY", ""}}, "DISPLAY"},
        InputRow{"XWaylandIsChosenSoItsDisplayIsChecked",
                 {},
                 {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":98"}},
                 "cannot reach"},
        InputRow{"WaylandWithoutXWaylandNeedsNoDisplay",
                 {},
                 {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}},
                 nullptr},
        InputRow{
            "WaylandWithoutXWaylandOnGnome",
            {},
            {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ""}, {"XDG_CURRENT_DESKTOP", "GNOME"}},
            nullptr},
        InputRow{"UnreachableWaylandDisplay",
                 {},
                 {{"WAYLAND_DISPLAY", "wayland-9"}, {"DISPLAY", ""}},
                 "cannot reach the Wayland display wayland-9"},
        InputRow{"WaylandDisplayAsAPath",
                 {"-platform", "wayland"},
                 {{"WAYLAND_DISPLAY", "/run/user/7/wayland-0"}, {"XDG_RUNTIME_DIR", ""}},
                 nullptr},
        InputRow{"WaylandWithoutRuntimeFolder",
                 {},
                 {{"QT_QPA_PLATFORM", "wayland"}, {"XDG_RUNTIME_DIR", ""}},
                 "cannot reach the Wayland display wayland-0"},
        InputRow{"StyleSheetFile", {"-stylesheet", "SMALL"}, {}, nullptr},
        InputRow{"StyleSheetDevice", {"-stylesheet=/dev/zero"}, {}, "not a regular file"},
        InputRow{"StyleSheetFolder", {"-stylesheet", "/"}, {}, "not a regular file"},
        InputRow{"StyleSheetMissing", {"-stylesheet", "/nonexistent.qss"}, {}, "cannot be read"},
        InputRow{"ScaleOne", {}, {{"QT_SCALE_FACTOR", "1.5"}}, nullptr},
        InputRow{"ScaleEmpty", {}, {{"QT_SCALE_FACTOR", ""}}, nullptr},
        InputRow{"ScaleZero", {}, {{"QT_SCALE_FACTOR", "0"}}, "QT_SCALE_FACTOR"},
        InputRow{"ScaleNan", {}, {{"QT_SCALE_FACTOR", "nan"}}, "QT_SCALE_FACTOR"},
        InputRow{"ScaleInfinite", {}, {{"QT_SCALE_FACTOR", "inf"}}, "QT_SCALE_FACTOR"},
        InputRow{"ScaleOverflow", {}, {{"QT_SCALE_FACTOR", "1e999"}}, "QT_SCALE_FACTOR"},
        InputRow{"ScaleTooLarge", {}, {{"QT_SCALE_FACTOR", "8.5"}}, "QT_SCALE_FACTOR"},
        InputRow{"ScaleTrailing", {}, {{"QT_SCALE_FACTOR", "2x"}}, "QT_SCALE_FACTOR"}),
    [](const auto& row) { return row.param.name; });

// This calls the real check, not the fixture's lambda, so its names must fail on any machine: they
// are empty, malformed, or carry display numbers far above those in ordinary use.
TEST(XDisplayReachable, ANameThatIsNoDisplayOrHasNoServerIsNot) {
  for (const char* name : {"", ":", "nohost", ":x", ":-1", ":99999", "unix:65000"}) {
    EXPECT_FALSE(xDisplayReachable(name, 100)) << name;
  }
}

}  // namespace
