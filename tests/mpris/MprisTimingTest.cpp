// The backend's timing rules, on clocks the tests move: probing back-off, coalesced posts and
// the position that moves on while a player plays.
#include <gtest/gtest.h>

#include "AnnouncementTrust.h"
#include "PlayerCache.h"
#include "PostThrottle.h"
#include "RelapseBackoff.h"

namespace platform::mpris {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RelapseBackoff, EachRelapseSoonAfterRecoveringDoublesTheWaitUpToTheLimit) {
  struct Step {
    const char* what;
    seconds silentAfterRecovering;  // how long it stayed well before falling silent again
    milliseconds wait;
  };
  const Step steps[] = {
      {"first silence", seconds(0), milliseconds(1000)},
      {"relapse after 5 s", seconds(5), milliseconds(2000)},
      {"relapse after 10 s", seconds(10), milliseconds(4000)},
      {"relapse after 29 s", seconds(29), milliseconds(8000)},
      {"relapse after 1 s", seconds(1), milliseconds(16000)},
      {"at the limit", seconds(1), milliseconds(16000)},
      {"well for 30 s: afresh", seconds(30), milliseconds(1000)},
      {"relapse again", seconds(2), milliseconds(2000)},
  };
  RelapseBackoff backoff({milliseconds(1000), milliseconds(30000), 5});
  RelapseBackoff::Clock::time_point now{};
  for (const Step& step : steps) {
    now += step.silentAfterRecovering;
    EXPECT_EQ(backoff.stoppedAnswering("p", now), step.wait) << step.what;
    // Reported again while still silent: no new strike.
    EXPECT_EQ(backoff.stoppedAnswering("p", now + seconds(3)), step.wait) << step.what;
    now += seconds(4);
    backoff.answeredAgain("p", now);
  }
  // Another player, and a forgotten one, start afresh.
  EXPECT_EQ(backoff.stoppedAnswering("q", now), milliseconds(1000));
  backoff.forget("p");
  EXPECT_EQ(backoff.stoppedAnswering("p", now + seconds(1)), milliseconds(1000));
}

TEST(PostThrottle, AtMostOnePostAPeriodAndTheLastNewsAlwaysGoesOut) {
  // Binary fractions, so that the sums are exact.
  PostThrottle throttle(0.25);
  // Quiet: at once.
  EXPECT_EQ(throttle.news(10.0), 10.0);
  EXPECT_EQ(throttle.news(10.0), std::nullopt);  // that post is due already
  throttle.posted(10.0);
  // A storm right after: one post at the end of the period, whatever else comes meanwhile.
  EXPECT_EQ(throttle.news(10.0625), 10.25);
  for (double t = 10.0625; t < 10.25; t += 0.015625) EXPECT_EQ(throttle.news(t), std::nullopt);
  throttle.posted(10.25);
  // News after that post is not lost: it gets the next slot.
  EXPECT_EQ(throttle.news(10.375), 10.5);
  throttle.posted(10.5);
  // After a quiet period, at once again.
  EXPECT_EQ(throttle.news(11.0), 11.0);
}

TEST(PlayerCache, PositionMovesOnWithRateWhilePlayingOnly) {
  using Clock = PlayerCache::Clock;
  const Clock::time_point t0{};
  auto at = [&](double s) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  PlayerCache cache;
  EXPECT_EQ(cache.positionUsAt(at(0)), std::nullopt);

  PropertyUpdate first;
  first.playbackStatus = "Playing";
  first.positionUs = std::optional<double>(10e6);
  first.metadata = TrackInfo{};
  first.metadata->lengthUs = 30e6;
  cache.apply(first, at(0));
  struct Row {
    const char* what;
    double atSeconds;
    double expectedUs;
  };
  const Row playing[] = {{"when read", 0, 10e6}, {"2 s on", 2, 12e6}, {"past the end", 60, 30e6}};
  for (const Row& row : playing)
    EXPECT_DOUBLE_EQ(*cache.positionUsAt(at(row.atSeconds)), row.expectedUs) << row.what;

  // Paused 3 s in: it stays where it was then.
  PropertyUpdate pause;
  pause.playbackStatus = "Paused";
  cache.apply(pause, at(3));
  EXPECT_DOUBLE_EQ(*cache.positionUsAt(at(10)), 13e6);

  // Playing again at double rate from 10 s on.
  PropertyUpdate faster;
  faster.playbackStatus = "Playing";
  faster.rate = 2.0;
  cache.apply(faster, at(10));
  EXPECT_DOUBLE_EQ(*cache.positionUsAt(at(11)), 15e6);

  // A seek sets it; a new track keeps the other properties.
  cache.seeked(1e6, at(12));
  EXPECT_DOUBLE_EQ(*cache.positionUsAt(at(12.5)), 2e6);
  PropertyUpdate track;
  track.metadata = TrackInfo{};
  track.metadata->title = "B";
  cache.apply(track, at(13));
  EXPECT_EQ(cache.track().title, "B");
  EXPECT_EQ(cache.playbackStatus(), "Playing");

  // A Position of no usable type, and a negative one, are no position.
  PropertyUpdate unusable;
  unusable.positionUs = std::optional<double>();
  cache.apply(unusable, at(14));
  EXPECT_EQ(cache.positionUsAt(at(15)), std::nullopt);
  PropertyUpdate negative;
  negative.positionUs = std::optional<double>(-1);
  cache.apply(negative, at(15));
  EXPECT_LT(*cache.positionUsAt(at(16)), 0.0);
}

// Players announce a new track by its Metadata alone, no Seeked: it starts at its beginning,
// unless the message says otherwise. The same track told again (its tags read) keeps its place.
TEST(PlayerCache, AnotherTrackStartsAtItsBeginningAndItsEndIsWhenItsLengthIsPlayed) {
  using Clock = PlayerCache::Clock;
  const Clock::time_point t0{};
  auto at = [&](double s) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  auto trackOf = [](std::optional<std::string> id, std::string title) {
    TrackInfo track;
    track.trackId = std::move(id);
    track.title = std::move(title);
    track.lengthUs = 30e6;
    return track;
  };
  struct Row {
    const char* what;
    TrackInfo before;
    TrackInfo after;
    std::optional<double> positionInMessageUs;
    double expectedAt20sUs;  // known from 10 s at 10 s, the message at 15 s
  };
  TrackInfo withAlbum = trackOf(std::nullopt, "A");
  withAlbum.album = "Low Tide";
  const Row rows[] = {
      {"another track id", trackOf("/1", "A"), trackOf("/2", "A"), std::nullopt, 5e6},
      {"the same track id, its tags read", trackOf("/1", "A"), trackOf("/1", "Real Title"),
       std::nullopt, 20e6},
      {"no track ids, another title", trackOf(std::nullopt, "A"), trackOf(std::nullopt, "B"),
       std::nullopt, 5e6},
      {"no track ids, an album added", trackOf(std::nullopt, "A"), withAlbum, std::nullopt, 20e6},
      {"another track with its own Position", trackOf("/1", "A"), trackOf("/2", "B"), 3e6, 8e6},
  };
  for (const Row& row : rows) {
    PlayerCache cache;
    PropertyUpdate first;
    first.playbackStatus = "Playing";
    first.positionUs = std::optional<double>(10e6);
    first.metadata = row.before;
    cache.apply(first, at(10));
    PropertyUpdate next;
    next.metadata = row.after;
    if (row.positionInMessageUs)
      next.positionUs = std::optional<double>(*row.positionInMessageUs);
    cache.apply(next, at(15));
    EXPECT_DOUBLE_EQ(*cache.positionUsAt(at(20)), row.expectedAt20sUs) << row.what;
    // Its end: where the position moved on reaches its 30 s.
    EXPECT_EQ(cache.endsAt(), at(20 + (30e6 - row.expectedAt20sUs) / 1e6)) << row.what;
  }

  // No end while it does not play or has no length; at double rate, in half the time.
  PlayerCache cache;
  PropertyUpdate paused;
  paused.playbackStatus = "Paused";
  paused.positionUs = std::optional<double>(10e6);
  paused.metadata = trackOf("/1", "A");
  cache.apply(paused, at(0));
  EXPECT_EQ(cache.endsAt(), std::nullopt);
  PropertyUpdate faster;
  faster.playbackStatus = "Playing";
  faster.rate = 2.0;
  cache.apply(faster, at(1));
  EXPECT_EQ(cache.endsAt(), at(11));
  PropertyUpdate unknownLength;
  unknownLength.metadata = trackOf("/1", "A");
  unknownLength.metadata->lengthUs.reset();
  cache.apply(unknownLength, at(2));
  EXPECT_EQ(cache.endsAt(), std::nullopt);
}

// A gap between tracks (Stopped, no title and no artist) is answered from the track before it
// until it has lasted kGapHold; one that ends sooner is never seen.
TEST(PlayerCache, AGapAfterATrackIsHeldBackForAMoment) {
  using Clock = PlayerCache::Clock;
  const Clock::time_point t0{};
  auto at = [&](double s) {
    return t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  const double hold = std::chrono::duration<double>(PlayerCache::kGapHold).count();
  auto report = [](const char* status, std::optional<std::string> title) {
    PropertyUpdate update;
    update.playbackStatus = status;
    update.metadata = TrackInfo{};
    update.metadata->title = std::move(title);
    return update;
  };
  PlayerCache cache;
  // A gap at the very start has no track before it: shown at once.
  cache.apply(report("Stopped", std::nullopt), at(0));
  EXPECT_FALSE(cache.gapHeldUntil());
  EXPECT_EQ(cache.shownAt(at(0)).playbackStatus(), "Stopped");

  cache.apply(report("Playing", "A"), at(1));
  cache.apply(report("Stopped", std::nullopt), at(2));
  ASSERT_TRUE(cache.gapHeldUntil());
  EXPECT_EQ(*cache.gapHeldUntil(), at(2 + hold));
  EXPECT_EQ(cache.shownAt(at(2)).track().title, "A");
  EXPECT_EQ(cache.shownAt(at(2)).playbackStatus(), "Playing");
  // More of the gap does not make it longer.
  cache.apply(report("Stopped", std::nullopt), at(2 + hold / 2));
  EXPECT_EQ(*cache.gapHeldUntil(), at(2 + hold));
  cache.apply(report("Playing", "B"), at(2 + hold * 0.9));
  EXPECT_FALSE(cache.gapHeldUntil());
  EXPECT_EQ(cache.shownAt(at(2 + hold * 0.9)).track().title, "B");

  // A gap that lasts shows once it has been held.
  cache.apply(report("Stopped", std::nullopt), at(5));
  EXPECT_EQ(cache.shownAt(at(5)).playbackStatus(), "Playing");
  EXPECT_TRUE(cache.inGap());
  EXPECT_EQ(cache.shownAt(at(5 + hold)).playbackStatus(), "Stopped");
  EXPECT_EQ(cache.shownAt(at(5 + hold)).track().title, std::nullopt);
  // Only that gap: a stop that keeps its track, and a track without a name, show at once.
  cache.apply(report("Playing", "C"), at(6));
  cache.apply(report("Stopped", "C"), at(7));
  EXPECT_FALSE(cache.gapHeldUntil());
  EXPECT_EQ(cache.shownAt(at(7)).playbackStatus(), "Stopped");
  cache.apply(report("Playing", std::nullopt), at(8));
  EXPECT_FALSE(cache.gapHeldUntil());
  EXPECT_EQ(cache.shownAt(at(8)).track().title, std::nullopt);
}

// What a re-sync counts as a change the player never announced, against a cache that has
// played from 10 s for 20 s (so at 30 s now).
TEST(AnnouncementTrust, AReSyncCountsStateTrackAndALargeJumpButNotVolumeOrDrift) {
  const Clock::time_point t0{};
  PlayerCache cache;
  PropertyUpdate known;
  known.playbackStatus = "Playing";
  known.positionUs = std::optional<double>(10e6);
  known.metadata = TrackInfo{};
  known.metadata->title = "Song";
  known.volume = std::optional<double>(1.0);
  cache.apply(known, t0);
  const auto now = t0 + seconds(20);
  struct Row {
    const char* name;
    PropertyUpdate answer;
    bool unannounced;
  };
  auto with = [&](auto change) {
    PropertyUpdate answer = known;
    answer.positionUs = std::optional<double>(30e6);
    change(answer);
    return answer;
  };
  const Row rows[] = {
      {"nothing changed", with([](PropertyUpdate&) {}), false},
      {"drift within 2 s", with([](PropertyUpdate& a) { a.positionUs = std::optional(31.5e6); }),
       false},
      {"a jump without Seeked", with([](PropertyUpdate& a) { a.positionUs = std::optional(5e6); }),
       true},
      {"Volume, never announced by mpv",
       with([](PropertyUpdate& a) { a.volume = std::optional<double>(0.3); }), false},
      {"paused", with([](PropertyUpdate& a) { a.playbackStatus = "Paused"; }), true},
      {"another track", with([](PropertyUpdate& a) { a.metadata->title = "Next"; }), true},
      {"the same track with an album",
       with([](PropertyUpdate& a) { a.metadata->album = "Low Tide"; }), true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(showsUnannouncedChange(cache, row.answer, now), row.unannounced) << row.name;
    // Trusted after its first answer and the read soon after it, marked by the re-sync that
    // shows such a change, once its grace has passed.
    AnnouncementTrust trust;
    EXPECT_TRUE(trust.mustAsk(now, seconds(30)));
    trust.answered(PlayerCache(), known, t0 - seconds(10));
    EXPECT_TRUE(trust.mustAsk(t0, seconds(30))) << "a player just found is read again soon";
    trust.answered(cache, known, t0);
    EXPECT_FALSE(trust.mustAsk(now, seconds(30))) << row.name;
    trust.answered(cache, row.answer, now);
    // Marked once no announcement came within the grace.
    EXPECT_FALSE(trust.mustAsk(now + milliseconds(100), seconds(30))) << row.name;
    EXPECT_EQ(trust.mustAsk(now + AnnouncementTrust::kGrace, seconds(30)), row.unannounced)
        << row.name;
  }
}

// A player trusted to announce, playing a 40 s track from 0 s, read at 0 s and again after its
// settling: what it is asked after that, and what marks it as not announcing.
class TrustedPlayer : public ::testing::Test {
 protected:
  static PropertyUpdate answerOf(const char* title, double positionUs) {
    PropertyUpdate answer;
    answer.playbackStatus = "Playing";
    answer.positionUs = std::optional<double>(positionUs);
    answer.metadata = TrackInfo{};
    answer.metadata->title = title;
    answer.metadata->lengthUs = 40e6;
    return answer;
  }
  void SetUp() override {
    answer(answerOf("A", 0), t0);
    answer(answerOf("A", 5e6), t0 + seconds(5));
  }
  void answer(const PropertyUpdate& update, Clock::time_point at) {
    trust.answered(cache, update, at);
    cache.apply(update, at);
  }
  bool asks(Clock::time_point at) const { return trust.mustAsk(at, seconds(30), cache.endsAt()); }
  const Clock::time_point t0{};
  PlayerCache cache;
  AnnouncementTrust trust;
};

// At the track's end it is read, and once more if it had not moved on yet; a new track found
// there makes it suspect, and it is asked at every refresh once the grace has passed with no
// announcement.
TEST_F(TrustedPlayer, ATrackDueToEndIsReadThereAndASilentChangeFoundThereMarksThePlayer) {
  // Its re-sync at 35 s finds nothing new.
  ASSERT_TRUE(asks(t0 + seconds(35)));
  answer(answerOf("A", 35e6), t0 + seconds(35));
  EXPECT_FALSE(asks(t0 + milliseconds(39900))) << "nothing is due before the end";
  ASSERT_TRUE(asks(t0 + seconds(40)));
  // Still on its last moment: read again at the next refresh, and then no more.
  answer(answerOf("A", 39.9e6), t0 + seconds(40));
  ASSERT_TRUE(asks(t0 + seconds(41)));
  answer(answerOf("A", 40e6), t0 + seconds(41));
  EXPECT_FALSE(asks(t0 + seconds(42))) << "a track stuck at its end is not read every refresh";

  // Moved on, unannounced: asked every refresh once the grace has passed.
  answer(answerOf("B", 1e6), t0 + seconds(43));
  EXPECT_FALSE(asks(t0 + seconds(43) + AnnouncementTrust::kGrace - milliseconds(1)));
  EXPECT_TRUE(asks(t0 + seconds(43) + AnnouncementTrust::kGrace));
  answer(answerOf("B", 7e6), t0 + seconds(49));
  EXPECT_TRUE(asks(t0 + seconds(50))) << "marked: every refresh asks";
}

// An answer that shows a change the player announces soon after (a command's effect, a track
// it goes on to) leaves it trusted; a restart of the same track at its end is no change.
TEST_F(TrustedPlayer, AnAnnouncementWithinTheGraceClearsTheSuspicionOfAnAnswer) {
  struct Row {
    const char* what;
    bool command;
    PropertyUpdate update;
    Clock::time_point at;
    std::optional<milliseconds> announcedAfter;
    bool marked;
  };
  PropertyUpdate paused = answerOf("A", 10e6);
  paused.playbackStatus = "Paused";
  const Row rows[] = {
      {"paused by a command, announced just after", true, paused, t0 + seconds(10),
       milliseconds(50), false},
      {"paused by a command, never announced", true, paused, t0 + seconds(10), std::nullopt, true},
      {"a seek by a command, its Seeked just after", true, answerOf("A", 25e6), t0 + seconds(10),
       milliseconds(10), false},
      {"the next track at the end, announced just after", false, answerOf("B", 0.2e6),
       t0 + seconds(40), milliseconds(100), false},
      {"the same track again at its end (looping)", false, answerOf("A", 0.2e6), t0 + seconds(40),
       std::nullopt, false},
      {"a jump found by a re-sync, never announced", false, answerOf("A", 1e6), t0 + seconds(35),
       std::nullopt, true},
      {"a re-sync's change announced too late", false, answerOf("C", 1e6), t0 + seconds(35),
       AnnouncementTrust::kGrace + milliseconds(1), true},
  };
  for (const Row& row : rows) {
    cache = PlayerCache();
    trust = AnnouncementTrust();
    SetUp();
    if (row.command)
      trust.commanded();
    ASSERT_TRUE(asks(row.at)) << row.what;
    answer(row.update, row.at);
    if (row.announcedAfter)
      trust.heard(row.at + *row.announcedAfter, false);
    const auto later = row.at + AnnouncementTrust::kGrace + milliseconds(10);
    EXPECT_EQ(trust.mustAsk(later, seconds(30)), row.marked) << row.what;
  }
}

}  // namespace
}  // namespace platform::mpris
