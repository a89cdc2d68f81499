// The bounded prefix of a title that the status item lays out: never a character cut in half,
// "…" only when something was left out.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "status/StatusText.h"
#include "status/StatusToolTip.h"
#include "status/WheelNotches.h"

namespace {

using platform::qt::boundedStatusText;
using platform::qt::statusTextLimit;

std::string repeated(const std::string& piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

struct BoundRow {
  const char* name;
  std::string title;
  qsizetype expectedUnits;  // UTF-16 units before any ellipsis
  bool elided;
};

class BoundedStatusTextTest : public ::testing::TestWithParam<BoundRow> {};

TEST_P(BoundedStatusTextTest, KeepsWholeCharactersUpToTheLimit) {
  const QString text = boundedStatusText(GetParam().title);
  const bool elided = text.endsWith(QChar(0x2026));
  EXPECT_EQ(elided, GetParam().elided);
  const QString kept = elided ? text.chopped(1) : text;
  EXPECT_EQ(kept.size(), GetParam().expectedUnits);
  EXPECT_FALSE(kept.contains(QChar(QChar::ReplacementCharacter))) << "a character cut in half";
  EXPECT_TRUE(QString::fromStdString(GetParam().title).startsWith(kept));
}

const std::size_t n = statusTextLimit;

INSTANTIATE_TEST_SUITE_P(
    Titles, BoundedStatusTextTest,
    ::testing::Values(
        BoundRow{"Empty", "", 0, false}, BoundRow{"Short", "Artist - Title ", 15, false},
        BoundRow{"ExactlyTheLimit", std::string(n, 'a'), qsizetype(n), false},
        BoundRow{"OneOver", std::string(n + 1, 'a'), qsizetype(n), true},
        BoundRow{"Megabytes", std::string(6'000'000, 'x'), qsizetype(n), true},
        // Two-byte characters: the byte cut falls inside none of them.
        BoundRow{"TwoByteCharacters", repeated("ö", 3 * n), qsizetype(n), true},
        // The byte cut splits a character: three-byte ones, or four-byte ones one byte late.
        BoundRow{"ThreeByteCharactersCutInHalf", repeated("€", 2 * n), qsizetype(n), true},
        BoundRow{"EmojiCutInHalf", "a" + repeated("\xF0\x9F\x8E\xB5", n + 5), qsizetype(2 * n - 1),
                 true},
        // Four-byte characters are two UTF-16 units each: a pair is never split.
        BoundRow{"EmojiOverTheLimit", repeated("\xF0\x9F\x8E\xB5", n + 5), qsizetype(2 * n), true},
        BoundRow{"EmojiAtTheLimit", repeated("\xF0\x9F\x8E\xB5", n), qsizetype(2 * n), false}),
    [](const auto& row) { return row.param.name; });

// The wheel's notches: 120 units each, parts adding up, a turn the other way starting afresh.
TEST(WheelNotchesTest, CountsWholeNotchesAndKeepsTheRest) {
  const struct {
    std::vector<int> deltas;
    std::vector<int> notches;
  } rows[] = {
      {{120, -120}, {1, -1}},
      {{240}, {2}},
      {{60, 60, 60}, {0, 1, 0}},
      {{-30, -30, -30, -30}, {0, 0, 0, -1}},
      {{100, -100, -20}, {0, 0, -1}},  // the 100 up is not taken off the way down
      {{100, 20, 119, 1}, {0, 1, 0, 1}},
  };
  for (const auto& row : rows) {
    platform::qt::WheelNotches wheel;
    std::vector<int> notches;
    for (const int delta : row.deltas) {
      notches.push_back(wheel.add(delta));
    }
    EXPECT_EQ(notches, row.notches) << ::testing::PrintToString(row.deltas);
  }
}

// GNOME Shell's extension sends a notch as 1, down positive: each is a whole notch the other way.
TEST(WheelNotchesTest, GnomeShellsDeltaIsANotchDownPositive) {
  platform::qt::WheelNotches wheel;
  EXPECT_EQ(wheel.add(platform::qt::WheelNotches::unitsFromGnomeShell(-1)), 1);  // up: louder
  EXPECT_EQ(wheel.add(platform::qt::WheelNotches::unitsFromGnomeShell(1)), -1);
  EXPECT_EQ(wheel.add(platform::qt::WheelNotches::unitsFromGnomeShell(2)), -2);
  EXPECT_EQ(wheel.add(platform::qt::WheelNotches::unitsFromGnomeShell(0)), 0);
  EXPECT_EQ(
      wheel.add(platform::qt::WheelNotches::unitsFromGnomeShell(std::numeric_limits<int>::min())),
      1000);
}

// The item's tool tip from its button: heading and body a line each, never the same twice.
TEST(StatusToolTipTest, HeadingAndBodyFromTheButton) {
  const QString cut = QString(79, QLatin1Char('w')) + QChar(0x2026);
  const std::string emoji = "\xF0\x9F\x8E\xB5";  // a character of two UTF-16 units
  const struct {
    const char* name;
    std::string title;
    std::string toolTip;
    QString heading;
    QString body;
  } rows[] = {
      {"TrackAndAlbum", "A - B ", "A - B\nLow Tide", "A - B", "Low Tide"},
      {"NoToolTipTheText", "A - B ", "", "A - B", ""},
      {"NothingAtAll", "", "", "Melobar", ""},
      {"BodySameAsHeading", "A - B ", "A - B\nA - B", "A - B", ""},
      {"LongLinesCut", "", std::string(300, 'w') + "\n" + std::string(80, 'w'), cut,
       QString(80, QLatin1Char('w'))},
      {"LineBreaksInTheBody", "", "A - B\nLow\nTide", "A - B", "Low Tide"},
      {"NeverHalfACharacter", "", std::string(78, 'w') + emoji + emoji + "w",
       QString(78, QLatin1Char('w')) + QString::fromUtf8(emoji.c_str()) + QChar(0x2026), ""},
  };
  for (const auto& row : rows) {
    platform::ui::Button button;
    button.setTitle(row.title);
    button.setToolTip(row.toolTip);
    const auto tip = platform::qt::statusToolTipOf(button);
    EXPECT_EQ(tip.title, row.heading) << row.name;
    EXPECT_EQ(tip.body, row.body) << row.name;
  }
}

}  // namespace
