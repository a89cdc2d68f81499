// Which texts make an artwork address: RFC 3986's characters after a scheme, a '%' only as the
// start of a whole escape.
#include <gtest/gtest.h>

#include <string_view>

#include "panel/Url.h"

namespace {

struct UrlRow {
  const char* name;
  std::string_view text;
  bool accepted;
};

class UrlFromStringTest : public ::testing::TestWithParam<UrlRow> {};

TEST_P(UrlFromStringTest, AcceptsOnlyAnAbsoluteAddress) {
  const auto url = Url::fromString(GetParam().text);
  EXPECT_EQ(url.has_value(), GetParam().accepted);
  if (url) {
    EXPECT_EQ(url->absoluteString(), GetParam().text);
  }
}

// The text of "file:/a%4F" cut before its last character: an escape that runs past the end
// of the text must not be completed from what lies beyond it.
constexpr std::string_view cutEscape("file:/a%4F", 9);

INSTANTIATE_TEST_SUITE_P(
    Texts, UrlFromStringTest,
    ::testing::Values(UrlRow{"Http", "http://example.org/a.png?x=1#top", true},
                      UrlRow{"FileWithEscape", "file:///music/my%20cover.png", true},
                      UrlRow{"Data", "data:image/png;base64,iVBORw0KGgo=", true},
                      UrlRow{"SchemeWithPlusDotDash", "a+b.c-d:x", true},
                      UrlRow{"EscapeAtTheEnd", "file:/a%4F", true}, UrlRow{"Empty", "", false},
                      UrlRow{"NoScheme", "/music/cover.png", false},
                      UrlRow{"EmptyScheme", ":x", false},
                      UrlRow{"SchemeStartsWithADigit", "1http://x", false},
                      UrlRow{"UnderscoreInScheme", "my_scheme:x", false},
                      UrlRow{"Space", "file:///my cover.png", false},
                      UrlRow{"PercentAtTheEnd", "file:///cover.png%", false},
                      UrlRow{"HalfAnEscapeAtTheEnd", "file:///cover.png%4", false},
                      UrlRow{"HalfAnEscapeAtTheEndOfAView", cutEscape, false},
                      UrlRow{"EscapeOfNoHexDigits", "file:///a%zz.png", false},
                      UrlRow{"EscapeOfOneHexDigit", "file:///a%4z.png", false},
                      UrlRow{"Quote", "http://x/\"a\"", false},
                      UrlRow{"Backslash", "http://x\\y", false},
                      UrlRow{"Control", "http://x/\ta", false}),
    [](const auto& row) { return row.param.name; });

}  // namespace
