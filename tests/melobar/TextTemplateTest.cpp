// --text-format's templates: what they render, what they refuse, and --max-length's cut.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "shell/TextTemplate.h"

namespace {

// The values stand in declaration order: artist, title, album, status, position, length, player.
// All seven differ, so a field rendered in another's place changes the text the EveryField row
// expects.
const TextFields someFields{"Nora Vale", "Harbour Lights", "Low Tide", "paused",
                            "01:05",     "03:20",          "mpv"};

// `name` becomes the last part of the test's name, so GoogleTest needs it unique within the suite
// and made of letters, digits and underscores.
struct RenderRow {
  const char* name;
  const char* source;
  const char* text;
};

class TemplateRenderTest : public ::testing::TestWithParam<RenderRow> {};

// A parse gives either a template or an error text, held in one variant. The assertion has to stop
// the test on an error, because the `std::get` after it would throw. The message's own
// `std::get<std::string>` is evaluated only when the assertion fails, which is when the variant
// does hold the text.
TEST_P(TemplateRenderTest, Renders) {
  const auto parsed = TextTemplate::parse(GetParam().source);
  ASSERT_TRUE(std::holds_alternative<TextTemplate>(parsed)) << std::get<std::string>(parsed);
  EXPECT_EQ(std::get<TextTemplate>(parsed).render(someFields), GetParam().text);
}

// Doubled braces are taken in pairs from the left. In "{{{title}}} }}{{" the first pair gives "{",
// then {title} is a field, the next pair gives "}", and after the space come "}" and "{". In
// "{{title}}" both pairs are used up as braces, so the word between them is plain text and no
// field is filled in.
INSTANTIATE_TEST_SUITE_P(
    Rows, TemplateRenderTest,
    ::testing::Values(
        RenderRow{"EveryField", "{artist}|{title}|{album}|{status}|{position}|{length}|{player}",
                  "Nora Vale|Harbour Lights|Low Tide|paused|01:05|03:20|mpv"},
        RenderRow{"FieldsAndText", "{title} by {artist}", "Harbour Lights by Nora Vale"},
        RenderRow{"AFieldTwice", "{title}{title}", "Harbour LightsHarbour Lights"},
        RenderRow{"TextAlone", "no fields", "no fields"},
        RenderRow{"DoubledBracesAreBraces", "{{{title}}} }}{{", "{Harbour Lights} }{"},
        RenderRow{"BracesAroundNoField", "{{title}}", "{title}"},
        RenderRow{"MultibyteTextKept", "\u266A {title} \u2014 {artist}",
                  "\u266A Harbour Lights \u2014 Nora Vale"}),
    [](const auto& row) { return std::string(row.param.name); });

// Only the title is set here. The literal text around an empty field stays, so the separator and
// the square brackets still appear. `uses` goes by what the template names and not by the values:
// Album counts as used although it renders as nothing.
TEST(TextTemplate, AFieldThePlayerDoesNotGiveIsEmptyAndOnlyNamedFieldsAreUsed) {
  const auto parsed = TextTemplate::parse("{artist} - {title} [{album}]");
  // This is a reference into `parsed`, which must outlive it. A template that failed to parse
  // would make `std::get` throw and so fail the test.
  const auto& made = std::get<TextTemplate>(parsed);
  TextFields fields;
  fields.title = "Harbour Lights";
  EXPECT_EQ(made.render(fields), " - Harbour Lights []");
  EXPECT_TRUE(made.uses(TextField::Album));
  EXPECT_FALSE(made.uses(TextField::Player));
  EXPECT_FALSE(made.uses(TextField::Position));
}

// `error` is the whole message, compared for equality, so a change of wording in the parser has to
// be made here too.
struct ErrorRow {
  const char* name;
  const char* source;
  const char* error;
};

class TemplateErrorTest : public ::testing::TestWithParam<ErrorRow> {};

TEST_P(TemplateErrorTest, SaysWhatIsWrong) {
  const auto parsed = TextTemplate::parse(GetParam().source);
  ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
  EXPECT_EQ(std::get<std::string>(parsed), GetParam().error);
}

// Written out by hand, so that a later test can hold it against the names the program lists. The
// rows below repeat it because adjacent string literals join at compile time and a pointer can't
// take part in that. A new field therefore means changing this text and the rows.
constexpr const char* fieldList =
    "(the fields are {artist} {title} {album} {status} {position} {length} {player})";

// Whatever stands between the braces is looked up whole and with its case, so "{title:.20}" is an
// unknown field and not a title with an option. The message for an open brace quotes the text from
// that brace to the end: "{artist} - {title" reports "{title".
INSTANTIATE_TEST_SUITE_P(
    Rows, TemplateErrorTest,
    ::testing::Values(
        ErrorRow{"UnknownField", "{title} on {radio}",
                 "unknown field {radio} (the fields are {artist} {title} {album} {status} "
                 "{position} {length} {player})"},
        ErrorRow{"FieldsAreLowerCase", "{Title}",
                 "unknown field {Title} (the fields are {artist} {title} {album} {status} "
                 "{position} {length} {player})"},
        ErrorRow{"EmptyBraces", "{}",
                 "unknown field {} (the fields are {artist} {title} {album} {status} "
                 "{position} {length} {player})"},
        ErrorRow{"NoFormatOptions", "{title:.20}",
                 "unknown field {title:.20} (the fields are {artist} {title} {album} {status} "
                 "{position} {length} {player})"},
        ErrorRow{"Unclosed", "{artist} - {title",
                 "a \"{\" left open in {title (write \"{{\" for the brace itself)"},
        ErrorRow{"LoneClosingBrace", "{artist} } {title}",
                 "a \"}\" that closes no field (write \"}}\" for the brace itself)"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(TextTemplate, TheFieldListInMessagesIsTheOneOfHelp) {
  EXPECT_EQ("(the fields are " + textFieldNames() + ")", fieldList);
}

// `max` counts characters, not bytes, and the ellipsis is one of them.
struct ElisionRow {
  const char* name;
  const char* text;
  std::size_t max;
  const char* shown;
};

class ElisionTest : public ::testing::TestWithParam<ElisionRow> {};

TEST_P(ElisionTest, CutsByCharacters) {
  EXPECT_EQ(elidedText(GetParam().text, GetParam().max), GetParam().shown);
}

// A text of exactly `max` characters stays whole. Beyond that, max - 1 characters are kept and the
// ellipsis takes the last place: "Harbour" at 6 keeps five, and at 1 only the ellipsis is left. In
// the stray-byte row the two leading bytes count together as one character, so the text has four,
// and a limit of 3 keeps that pair and the "x".
INSTANTIATE_TEST_SUITE_P(
    Rows, ElisionTest,
    ::testing::Values(
        ElisionRow{"Shorter", "Harbour", 10, "Harbour"},
        ElisionRow{"Exactly", "Harbour", 7, "Harbour"},
        ElisionRow{"OneMore", "Harbour", 6, "Harbo\u2026"},
        ElisionRow{"OneCharacter", "Harbour", 1, "\u2026"},
        // Two, three and four bytes a character: counted as one each, never cut inside.
        ElisionRow{"TwoByteCharacters", "\u00e9\u00e9\u00e9\u00e9", 3, "\u00e9\u00e9\u2026"},
        ElisionRow{"ThreeByteAtTheCut", "ab\u266A\u266Acd", 4, "ab\u266A\u2026"},
        ElisionRow{"FourByteCharacters", "\U0001F3B5\U0001F3B5\U0001F3B5", 2, "\U0001F3B5\u2026"},
        ElisionRow{"MultibyteExactly", "\u266A\u266A", 2, "\u266A\u266A"},
        // Bytes that are no UTF-8: a stray continuation byte goes with the character before it.
        ElisionRow{"StrayContinuationBytes", "\x80\x80xyz", 3, "\x80\x80x\u2026"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
