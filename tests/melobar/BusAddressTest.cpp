// The object path the running instance serves its commands on, made from its bus name: the
// sender and the service must agree on it, and it must be a valid path.
#include <gtest/gtest.h>

#include <string>

#include "platform/bus/BusCommands.h"

namespace {

struct PathRow {
  const char* name;
  std::string busName;
  std::string expected;
};

class ObjectPathOfTest : public ::testing::TestWithParam<PathRow> {};

TEST_P(ObjectPathOfTest, DotsBecomeSlashesAndDashesUnderscores) {
  EXPECT_EQ(platform::bus::objectPathOf(GetParam().busName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, ObjectPathOfTest,
    ::testing::Values(PathRow{"Melobar", "io.github.melobar.Melobar", "/io/github/melobar/Melobar"},
                      // A dash is allowed in a bus name and not in an object path.
                      PathRow{"Dash", "org.example.now-playing", "/org/example/now_playing"},
                      PathRow{"DashesEverywhere", "a-b.c-d-e.f", "/a_b/c_d_e/f"},
                      PathRow{"UnderscoreKept", "org.my_app.Main", "/org/my_app/Main"}),
    [](const auto& row) { return row.param.name; });

}  // namespace
