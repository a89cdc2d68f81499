// The time texts of the panel's two labels.

#include <cmath>
#include <limits>

#include "PanelTest.h"

namespace {

struct TimeRow {
  const char* name;
  double seconds;
  const char* text;
};

class TimeTextTest : public ::testing::TestWithParam<TimeRow> {};

// Runs both steps the labels need: seconds into parts, then parts into text.
TEST_P(TimeTextTest, FormatsWholeSecondsRoundedDown) {
  const auto parts = ViewController::secondsToHoursMinutesSecondsForTesting(GetParam().seconds);
  EXPECT_EQ(ViewController::getTimeStringForTesting(parts), GetParam().text);
}

constexpr double infinity = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Seconds, TimeTextTest,
    ::testing::Values(
        TimeRow{"Zero", 0.0, "00:00"}, TimeRow{"JustUnderAMinute", 59.9, "00:59"},
        TimeRow{"OneMinuteOne", 61.0, "01:01"}, TimeRow{"FourFive", 245.0, "04:05"},
        TimeRow{"TwelveThirtyFour", 754.9, "12:34"}, TimeRow{"JustUnderAnHour", 3599.99, "59:59"},
        TimeRow{"AnHour", 3600.0, "1:00:00"}, TimeRow{"SixtyTwoMinutes", 3720.0, "1:02:00"},
        TimeRow{"TenHours", 36005.0, "10:00:05"},
        TimeRow{"UnderASecondBeforeTheStart", -0.4, "00:00"},
        TimeRow{"BeforeTheStart", -75.0, "00:00"}, TimeRow{"NotANumber", std::nan(""), "00:00"},
        TimeRow{"Infinite", infinity, "00:00"}, TimeRow{"MinusInfinite", -infinity, "00:00"},
        TimeRow{"HoursBeyond64Bits", 1.0e30, "00:00"},
        TimeRow{"Largest", std::numeric_limits<double>::max(), "00:00"}),
    [](const auto& row) { return row.param.name; });

// 7384.5 is 2 * 3600 + 184, and 184 is 3 * 60 + 4. The extra parentheses keep the macro from
// splitting the braced list at its commas.
TEST(TimeParts, SplitsTowardZero) {
  EXPECT_EQ(ViewController::secondsToHoursMinutesSecondsForTesting(754.9),
            (ViewController::TimeParts{0, 12, 34}));
  EXPECT_EQ(ViewController::secondsToHoursMinutesSecondsForTesting(7384.5),
            (ViewController::TimeParts{2, 3, 4}));
}

class TimeLabelsTest : public PanelTest {
 protected:
  // The click toggles, so this expects the label to be showing the duration beforehand. A failed
  // assertion returns from this helper only; the calling test runs on.
  void showRemaining() {
    click("rightTime");
    ASSERT_FALSE(controller->rightTimeIsDurationForTesting());
  }
};

// The minus sign belongs to the remaining mode and stays even when the time is zero.
TEST_F(TimeLabelsTest, NoAnswerShowsZeroInBothModes) {
  open();
  EXPECT_EQ(label("leftTime").stringValue(), "00:00");
  EXPECT_EQ(label("rightTime").stringValue(), "00:00");
  showRemaining();
  EXPECT_EQ(label("rightTime").stringValue(), "-00:00");
}

// The position is in seconds and the duration in milliseconds, so 3720000 is 3720 s. The remaining
// time is rounded down after the subtraction: 3720 - 50.4 = 3669.6, shown as 1:01:09. Rounding the
// position first would give 1:01:10.
TEST_F(TimeLabelsTest, ElapsedAndDurationOrRemaining) {
  player->answerText(positionCommand, "50.4");
  player->answerText(durationCommand, "3720000");
  open();
  EXPECT_EQ(label("leftTime").stringValue(), "00:50");
  EXPECT_EQ(label("rightTime").stringValue(), "1:02:00");
  showRemaining();
  EXPECT_EQ(label("rightTime").stringValue(), "-1:01:09");
}

// The remaining time reads the position afresh; read past the duration it shows no time left.
TEST_F(TimeLabelsTest, TheToggleRewritesBothLabelsFromFreshReads) {
  player->answerText(durationCommand, "10000");
  player->answerText(positionCommand, "9.0");
  open();
  // Cleared after `open`, so that the log compared at the end holds only what the toggle asked
  // for.
  player->clearLog();
  // The one-time answers are used up in order, ahead of the standing "9.0". The left label takes
  // 9.5 and shows 00:09; the remaining time takes 10.4 against a duration of 10 s, and the -0.4
  // shows as zero.
  player->answerOnce(positionCommand, platform::ScriptOutcome::text("9.5"));   // left label
  player->answerOnce(positionCommand, platform::ScriptOutcome::text("10.4"));  // remaining
  showRemaining();
  EXPECT_EQ(label("leftTime").stringValue(), "00:09");
  EXPECT_EQ(label("rightTime").stringValue(), "-00:00");
  const std::vector<std::string> expected{positionCommand, durationCommand, positionCommand};
  EXPECT_EQ(player->playerCommands(), expected) << "a toggle refreshes nothing but the times";
}

}  // namespace
