/*
 * Checks that Track reads its properties through player commands, converts number answers, and
 * works out percentages and seek targets from them. Durations arrive in milliseconds and are given
 * in seconds, while positions are in seconds throughout. The number tests run under two
 * process-wide locales to show that neither parsing nor formatting follows them. FixedTrack
 * replaces the queries with constants to show that the percentage methods go through the virtual
 * calls. The last test covers replacing the shared current track.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Audrix/Audrix.h"
#include "BridgeTest.h"
#include "NotificationRecorder.h"

namespace {

constexpr const char* kPosition = "get player position";
constexpr const char* kDuration = "get duration of current track";
constexpr const char* kSeek = "set player position to ";

using TrackTest = BridgeTest;

TEST_F(TrackTest, TextMembersPassTheAnswerThroughUnchanged) {
  using Member = std::optional<std::string> (Track::*)() const;
  struct Case {
    const char* name;
    // A pointer to member lets one loop call the four getters, each paired with the command it
    // must send.
    Member member;
    const char* command;
  };
  const Case cases[] = {
      {"title", &Track::title, "get name of current track"},
      {"artist", &Track::artist, "get artist of current track"},
      {"album", &Track::album, "get album of current track"},
      {"artworkUrl", &Track::artworkUrl, "get artwork url of current track"},
  };
  // An empty text and an absent one are different answers and must come back as different results.
  const std::optional<std::string> answers[] = {" Ünïcode — Title ", "", std::nullopt};
  const Track track;
  for (const auto& c : cases) {
    for (const auto& answer : answers) {
      SCOPED_TRACE(std::string(c.name) + " answering " + answer.value_or("(absent)"));
      player().clearLog();
      player().answer(c.command, answer ? platform::ScriptOutcome::text(*answer)
                                        : platform::ScriptOutcome::noText());
      EXPECT_EQ((track.*c.member)(), answer);
      EXPECT_EQ(commands(), std::vector<std::string>{c.command});
    }
  }
}

// Number reading and writing must not follow the user's locale: run in "C" and in German,
// where the decimal separator is a comma.
class TrackNumberTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    try {
      std::locale::global(std::locale(GetParam()));
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    // The C library's locale is checked separately from the C++ one. If it cannot be set, the C++
    // locale changed above has to be put back before skipping.
    if (std::setlocale(LC_ALL, GetParam()) == nullptr) {
      std::locale::global(std::locale::classic());
      GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
  }
  // Locales belong to the whole process, so leaving German in place would affect the tests that
  // run afterwards.
  void TearDown() override {
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }

  RecordingScriptService& player() { return *service_; }

 private:
  // This fixture derives from TestWithParam and not from BridgeTest, so it brings its own
  // recording service, a new one for each test.
  ScopedScriptService<RecordingScriptService> service_{std::make_shared<RecordingScriptService>()};
};

TEST_P(TrackNumberTest, ReadsOnlyAWholeDecimalNumberWithAPoint) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    double value;  // what position() gives; duration() gives a thousandth of it
  };
  // A text that is not a number from its first to its last character counts as 0, so "12.5s" gives
  // 0 and not 12.5. "1e400" is too large for a double and also gives 0.
  const Case cases[] = {
      {"decimal", "12.5", 12.5},        {"integer", "215040", 215040.0},
      {"negative", "-3.25", -3.25},     {"exponent", "1.5e3", 1500.0},
      {"comma separator", "12,5", 0.0}, {"leading blank", " 12.5", 0.0},
      {"trailing blank", "12.5 ", 0.0}, {"trailing line feed", "12.5\n", 0.0},
      {"unit after it", "12.5s", 0.0},  {"grouped", "1,234.5", 0.0},
      {"plus sign", "+12.5", 0.0},      {"hexadecimal", "0x1A", 0.0},
      {"not a number", "nan", 0.0},     {"infinite", "inf", 0.0},
      {"out of range", "1e400", 0.0},   {"empty", "", 0.0},
      {"absent", std::nullopt, 0.0},
  };
  const Track track;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome =
        c.answer ? platform::ScriptOutcome::text(*c.answer) : platform::ScriptOutcome::noText();
    player().answer(kPosition, outcome);
    player().answer(kDuration, outcome);
    // position() must be exactly the parsed value. duration() is a quotient, so "215040" is
    // compared with 215.04 allowing for rounding.
    EXPECT_EQ(track.position(), c.value);
    EXPECT_DOUBLE_EQ(track.duration(), c.value / 1000.0);
  }
}

TEST_P(TrackNumberTest, SeeksWithAPlainDecimalTextOrNotAtAll) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    std::optional<std::string> durationAnswer;  // milliseconds
    double fraction;
    std::optional<std::string> target;  // none: only the duration is asked for
  };
  // The target in seconds is the duration divided by 1000, times the fraction: 215040 ms and 0.25
  // give 53.76. A target that is not finite sends no seek, as when 200 s times 1e308 overflows. A
  // billionth of one second must be written out as 0.000000001, without an exponent.
  const Case cases[] = {
      {"half", "200000", 0.5, "100.0"},
      {"shortest digits", "215040", 0.25, "53.76"},
      {"whole number keeps one place", "240000", 0.5, "120.0"},
      {"not clamped above", "200000", 1.5, "300.0"},
      {"not clamped below", "200000", -0.1, "-20.0"},
      {"negative zero", "200000", -0.0, "0.0"},
      {"tiny, no exponent", "1000", 1e-9, "0.000000001"},
      {"huge, no grouping", "1000000000000", 1000.0, "1000000000000.0"},
      {"zero duration", "0", 0.5, std::nullopt},
      {"no duration", std::nullopt, 0.5, std::nullopt},
      {"NaN fraction", "200000", kNaN, std::nullopt},
      {"infinite fraction", "200000", kInfinity, std::nullopt},
      {"overflowing target", "200000", 1e308, std::nullopt},
  };
  Track track;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().answer(kDuration, c.durationAnswer ? platform::ScriptOutcome::text(*c.durationAnswer)
                                                : platform::ScriptOutcome::noText());
    NotificationRecorder posts(InternalNotification::key());
    track.setPositionPercentage(c.fraction);
    std::vector<std::string> expected{kDuration};
    if (c.target) {
      expected.push_back(kSeek + *c.target);
    }
    EXPECT_EQ(player().commands(), expected);
    EXPECT_TRUE(posts.senders().empty()) << "a seek is not announced";
  }
}

INSTANTIATE_TEST_SUITE_P(Locales, TrackNumberTest, ::testing::Values("C", "de_DE.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& row) {
                           // Test names may hold only letters, digits and underscores, which
                           // "de_DE.UTF-8" does not satisfy.
                           return std::string(row.param) == "C" ? "C" : "German";
                         });

TEST_F(TrackTest, PositionPercentageAsksForTheDurationFirstAndOnlyThen) {
  struct Case {
    const char* name;
    std::optional<std::string> duration;  // milliseconds
    std::string position;                 // seconds
    double expected;
    std::vector<std::string> commands;
  };
  // 50 s out of 200000 ms gives 0.25. With a zero or absent duration the result is 0 and the
  // position is not even asked for, so there is no division by zero.
  const Case cases[] = {
      {"quarter", "200000", "50.0", 0.25, {kDuration, kPosition}},
      {"past the end, not clamped", "200000", "250.0", 1.25, {kDuration, kPosition}},
      {"zero duration", "0", "50.0", 0.0, {kDuration}},
      {"no duration", std::nullopt, "50.0", 0.0, {kDuration}},
  };
  const Track track;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    player().clearLog();
    player().answer(kDuration, c.duration ? platform::ScriptOutcome::text(*c.duration)
                                          : platform::ScriptOutcome::noText());
    player().answerText(kPosition, c.position);
    EXPECT_DOUBLE_EQ(track.positionPercentage(), c.expected);
    EXPECT_EQ(commands(), c.commands);
  }
}

// Overrides duration and position only: positionPercentage must reach them through the
// virtual calls.
class FixedTrack : public Track {
 public:
  // Keeps a reference to calls, so the caller's vector must outlive the track. The const getters
  // can still append to it, because the reference is const and not the vector.
  FixedTrack(double durationSeconds, double positionSeconds, std::vector<std::string>& calls)
      : duration_(durationSeconds), position_(positionSeconds), calls_(calls) {}

  double duration() const override {
    calls_.push_back("duration");
    return duration_;
  }
  double position() const override {
    calls_.push_back("position");
    return position_;
  }

 private:
  double duration_;
  double position_;
  std::vector<std::string>& calls_;
};

TEST_F(TrackTest, PositionPercentageUsesADerivedTracksDurationAndPosition) {
  std::vector<std::string> calls;
  FixedTrack track(200.0, 50.0, calls);
  EXPECT_DOUBLE_EQ(track.positionPercentage(), 0.25);
  EXPECT_EQ(calls, (std::vector<std::string>{"duration", "position"}));
  // Both values came from the overrides, so no query was sent.
  EXPECT_TRUE(commands().empty());

  calls.clear();
  // The duration comes from the override, 200 s times 0.5, but the seek command itself still goes
  // to the player.
  track.setPositionPercentage(0.5);
  EXPECT_EQ(calls, std::vector<std::string>{"duration"});
  EXPECT_EQ(commands(), std::vector<std::string>{std::string(kSeek) + "100.0"});

  calls.clear();
  player().clearLog();
  // A zero duration must stop the calculation before position() is called.
  FixedTrack empty(0.0, 50.0, calls);
  EXPECT_EQ(empty.positionPercentage(), 0.0);
  EXPECT_EQ(calls, std::vector<std::string>{"duration"});
}

TEST_F(TrackTest, CurrentTrackIsOneObjectUntilAssigned) {
  const auto original = Audrix::currentTrack();
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(Audrix::currentTrack(), original);

  NotificationRecorder posts(InternalNotification::key());
  std::vector<std::string> calls;
  const auto replacement = std::make_shared<FixedTrack>(100.0, 25.0, calls);
  Audrix::setCurrentTrack(replacement);
  EXPECT_EQ(Audrix::currentTrack(), replacement);
  EXPECT_DOUBLE_EQ(Audrix::currentTrack()->positionPercentage(), 0.25);

  Audrix::setCurrentTrack(nullptr);  // ignored: readers may always use the property
  EXPECT_EQ(Audrix::currentTrack(), replacement);

  // A weak_ptr does not count as an owner, so after the next assignment a count of 1 means that
  // only the local variable replacement still holds the track.
  const std::weak_ptr<Track> watch = replacement;
  // This also puts back the track the test started with. The replacement refers to the local
  // vector calls, so it must not stay the current track after the test ends.
  Audrix::setCurrentTrack(original);
  EXPECT_EQ(Audrix::currentTrack(), original);
  EXPECT_EQ(watch.use_count(), 1) << "the property lets the old track go";

  EXPECT_TRUE(commands().empty()) << "assigning sends no command";
  EXPECT_TRUE(posts.senders().empty()) << "assigning posts no notification";
}

}  // namespace
