// The bounded prefix of a title that the status item lays out: never a character cut in half,
// "…" only when something was left out.
#include <gtest/gtest.h>

#include <string>

#include "status/StatusText.h"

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
        BoundRow{"EmojiCutInHalf", "a" + repeated("\xF0\x9F\x8E\xB5", n + 5),
                 qsizetype(2 * n - 1), true},
        // Four-byte characters are two UTF-16 units each: a pair is never split.
        BoundRow{"EmojiOverTheLimit", repeated("\xF0\x9F\x8E\xB5", n + 5), qsizetype(2 * n), true},
        BoundRow{"EmojiAtTheLimit", repeated("\xF0\x9F\x8E\xB5", n), qsizetype(2 * n), false}),
    [](const auto& row) { return row.param.name; });

}  // namespace
