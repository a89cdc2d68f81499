/*
 * Checks the conversions between D-Bus variants and the numbers, texts and state codes the bridge
 * works with. The tests pair inputs with expected results and need neither a bus nor a player.
 * Input that can't be used is mostly expected as nullopt, so that "unknown" stays distinct from
 * zero or an empty text. The locale test changes settings of the whole process and sets them back
 * to the classic ones at its end, because tests run after it would otherwise format with a comma.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale>

#include "MprisValues.h"

namespace platform::mpris {
namespace {

using Text = std::optional<std::string>;

struct NumberRow {
  const char* name;
  sdbus::Variant value;
  std::optional<double> expected;
};

TEST(MprisValues, EveryNumericTypeReadsAsANumberAndNothingElseDoes) {
  // Several integers fit only their own width and sign: 200 is too big for int8, 60000 for int16
  // and 4000000000 for int32, so a read through the wrong type would show as another number.
  const NumberRow rows[] = {
      {"byte", sdbus::Variant(std::uint8_t{200}), 200.0},
      {"int16", sdbus::Variant(std::int16_t{-5}), -5.0},
      {"uint16", sdbus::Variant(std::uint16_t{60000}), 60000.0},
      {"int32", sdbus::Variant(std::int32_t{-2000000000}), -2000000000.0},
      {"uint32", sdbus::Variant(std::uint32_t{4000000000u}), 4000000000.0},
      {"int64", sdbus::Variant(std::int64_t{215040000}), 215040000.0},
      {"uint64", sdbus::Variant(std::uint64_t{215040000}), 215040000.0},
      {"double", sdbus::Variant(12.5e6), 12.5e6},
      {"nan", sdbus::Variant(std::nan("")), std::nullopt},
      {"infinity", sdbus::Variant(HUGE_VAL), std::nullopt},
      {"string", sdbus::Variant(std::string("12")), std::nullopt},
      {"boolean", sdbus::Variant(true), std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(numberOf(row.value), row.expected) << row.name;
}

TEST(MprisValues, ArtistListIsJoinedAndOtherTypesAreNoText) {
  using List = std::vector<std::string>;
  EXPECT_EQ(artistOf(sdbus::Variant(List{"Ann", "Bo", "Cy"})), Text("Ann, Bo, Cy"));
  // No name is no artist: players without one send "" or [""].
  EXPECT_EQ(artistOf(sdbus::Variant(List{})), std::nullopt);
  EXPECT_EQ(artistOf(sdbus::Variant(List{""})), std::nullopt);
  EXPECT_EQ(artistOf(sdbus::Variant(std::string())), std::nullopt);
  // Empty names are dropped before joining, so no stray ", " is left at either end.
  EXPECT_EQ(artistOf(sdbus::Variant(List{"", "Bo", ""})), Text("Bo"));
  EXPECT_EQ(artistOf(sdbus::Variant(std::string("Solo"))), Text("Solo"));
  EXPECT_EQ(artistOf(sdbus::Variant(std::int32_t{7})), std::nullopt);

  const Metadata metadata = {{"xesam:title", sdbus::Variant(std::string(""))},
                             {"xesam:artist", sdbus::Variant(List{"Ann"})},
                             {"mpris:artUrl", sdbus::Variant(std::int32_t{1})}};
  EXPECT_EQ(metadataText(metadata, "xesam:title"), Text(""));  // empty stays present
  EXPECT_EQ(metadataText(metadata, "xesam:artist"), Text("Ann"));
  EXPECT_EQ(metadataText(metadata, "mpris:artUrl"), std::nullopt);  // wrong type
  EXPECT_EQ(metadataText(metadata, "xesam:album"), std::nullopt);   // missing
}

TEST(MprisValues, StateCodes) {
  EXPECT_EQ(stateCode("Playing"), "kPSP");
  EXPECT_EQ(stateCode("Paused"), "kPSp");
  // Matching is exact, case included: "playing" and a missing status both give the same code as
  // "Stopped".
  for (Text other : {Text("Stopped"), Text("playing"), Text(""), Text()}) {
    EXPECT_EQ(stateCode(other), "kPSS") << other.value_or("(none)");
  }
}

// The bridge reads these texts back with a point as separator in every locale.
TEST(MprisValues, DecimalTextsReadBackExactlyInACommaLocale) {
  // This check comes before the std::locale constructor below, which throws for a locale the
  // system doesn't have.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
    GTEST_SKIP() << "locale de_DE.UTF-8 missing";
  // C++ streams take the global C++ locale and printf takes the C one. With the comma set in both,
  // either way of formatting would be caught.
  std::locale::global(std::locale("de_DE.UTF-8"));
  // 0.1 + 0.2 needs 17 significant digits to read back exactly, 1e-7 and 1e20 are values that %g
  // would write with an exponent, and the last is the largest finite double.
  for (double value :
       {0.0, 12.5, 215040.0, 0.1 + 0.2, 1e-7, 1e20, 3.0e6 / 7.0, 1.7976931348623157e308}) {
    auto text = decimalText(value);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->find_first_of(",eE"), std::string::npos) << *text;
    // strtod follows LC_NUMERIC too: under the German locale it would stop at the point and read
    // "12.5" as 12. The comma returns after the read, so the next value is formatted under it
    // again.
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(std::strtod(text->c_str(), nullptr), value) << *text;
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  }
  std::locale::global(std::locale::classic());
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(decimalText(std::nan("")), std::nullopt);
}

TEST(MprisValues, MicrosecondsBecomeSecondsAndMilliseconds) {
  EXPECT_EQ(secondsText(12500000), Text("12.5"));
  EXPECT_EQ(secondsText(1), Text("0.000001"));
  EXPECT_EQ(millisecondsText(215040000), Text("215040"));
  EXPECT_EQ(millisecondsText(1500), Text("1.5"));
  EXPECT_EQ(secondsText(-1), std::nullopt);  // players' "unknown"
  EXPECT_EQ(millisecondsText(-1), std::nullopt);

  EXPECT_EQ(microsecondsOf(53.76), 53760000);
  // 0.4 µs is less than a whole microsecond: the result is a valid 0, not nullopt.
  EXPECT_EQ(microsecondsOf(0.0000004), 0);
  // Negative values pass here, unlike in secondsText and millisecondsText above.
  EXPECT_EQ(microsecondsOf(-2.5), -2500000);
  EXPECT_EQ(microsecondsOf(1e13), std::nullopt);  // 1e19 µs is past int64
  EXPECT_EQ(microsecondsOf(std::nan("")), std::nullopt);
  EXPECT_EQ(microsecondsOf(HUGE_VAL), std::nullopt);
}

struct TrackIdRow {
  const char* name;
  // nullopt leaves the key out of the metadata altogether, which is a different case from a value
  // of the wrong type.
  std::optional<sdbus::Variant> id;
  Text expected;
};

TEST(MprisValues, OnlyARealObjectPathIsAUsableTrackId) {
  // NoTrack is a well-formed object path, so syntax alone can't refuse it; its value has to be
  // compared. The uri fails on syntax, having no leading slash.
  const TrackIdRow rows[] = {
      {"object path", sdbus::Variant(sdbus::ObjectPath("/org/mpv/Track/3")), "/org/mpv/Track/3"},
      {"path as string", sdbus::Variant(std::string("/t/1")), "/t/1"},
      {"uri as string", sdbus::Variant(std::string("spotify:track:4uLU6hMCjMI75M1A2tKUQC")), {}},
      {"no track",
       sdbus::Variant(sdbus::ObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack")),
       {}},
      {"integer", sdbus::Variant(std::int32_t{3}), {}},
      {"missing", std::nullopt, {}},
  };
  for (const auto& row : rows) {
    Metadata metadata;
    if (row.id)
      metadata.emplace("mpris:trackid", *row.id);
    EXPECT_EQ(usableTrackId(metadata), row.expected) << row.name;
  }
  // In order: empty, no leading slash, trailing slash, empty element, hyphen, non-ASCII letter.
  // Elements of a D-Bus path hold only ASCII letters, digits and underscores.
  for (const char* bad : {"", "t/1", "/t/", "/t//1", "/t-1", "/t/ü"}) {
    EXPECT_FALSE(isObjectPath(bad)) << bad;
  }
  // The root is the one path that may end in a slash.
  EXPECT_TRUE(isObjectPath("/"));
}

}  // namespace
}  // namespace platform::mpris
