/*
 * Checks which bus names a PlayerFilter accepts and which of the accepted players a
 * PlayerDirectory chooses to follow. The filter tests run tables of names through matches() and
 * playerNameOf(). The directory tests play the bus by hand: ownerChanged() enters a player under
 * its bus name, markAnswering() makes it eligible, and playbackChanged(), addressed by connection
 * instead of bus name, decides its rank. Most of these calls return whether they changed anything,
 * and the tests check that as well as the choice.
 */
#include <gtest/gtest.h>

#include "PlayerDirectory.h"

namespace platform::mpris {
namespace {

// One case of the filter table; an option without a value follows any player instead of a named
// one.
struct FilterRow {
  std::optional<std::string> option;
  const char* busName;
  bool matches;
};

// A suffix counts as an instance only if digits end it, with single separators between:
// instance_1_84 passes, while instance_1_ and instance-_1 are taken as part of another name. An
// option that names an instance is exact, so vlc.instance7 does not accept plain vlc. The
// playerctld exclusion outweighs even an option naming it, but covers that whole name only:
// playerctldx passes.
TEST(PlayerFilter, NamesWithAndWithoutInstanceSuffix) {
  const FilterRow rows[] = {
      {{}, "org.mpris.MediaPlayer2.mpv", true},
      {{}, "org.mpris.MediaPlayer2.", false},
      {{}, "org.freedesktop.DBus", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc", true},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance4242", true},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance12x", false},
      {"vlc", "org.mpris.MediaPlayer2.vlcx", false},
      {"vlc", "org.mpris.MediaPlayer2.mpv", false},
      {"vlc.instance7", "org.mpris.MediaPlayer2.vlc.instance7", true},
      {"vlc.instance7", "org.mpris.MediaPlayer2.vlc", false},
      {"org.mpris.MediaPlayer2.vlc", "org.mpris.MediaPlayer2.vlc.instance9", true},
      // Instance suffixes as players write them, matched as playerctl matches them.
      {"io.github.celluloid_player.Celluloid",
       "org.mpris.MediaPlayer2.io.github.celluloid_player.Celluloid.instance-1", true},
      {"firefox", "org.mpris.MediaPlayer2.firefox.instance_1_84", true},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance-", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance_", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance-_1", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance_1_", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.instance+1", false},
      {"vlc", "org.mpris.MediaPlayer2.vlc.other1", false},
      // playerctl's proxy of the other players, never followed.
      {{}, "org.mpris.MediaPlayer2.playerctld", false},
      {"playerctld", "org.mpris.MediaPlayer2.playerctld", false},
      {{}, "org.mpris.MediaPlayer2.playerctld.instance1", false},
      {{}, "org.mpris.MediaPlayer2.playerctldx", true},
  };
  for (const auto& row : rows) {
    // The message names the option and the bus name because the rows have no names of their own; a
    // failed row does not stop the rest.
    EXPECT_EQ(PlayerFilter(row.option).matches(row.busName), row.matches)
        << row.option.value_or("(follow)") << " vs " << row.busName;
  }
}

// --ignore-player takes names as --player does: with or without the prefix, its instances too.
TEST(PlayerFilter, IgnoredNamesNeverMatch) {
  // Each row needs at least one ignored name, since the failure message reads ignored.front().
  struct IgnoreRow {
    std::optional<std::string> option;
    std::vector<std::string> ignored;
    const char* busName;
    bool matches;
  };
  // Ignoring outweighs the option: vlc ignoring vlc accepts nothing. It also only takes away, so
  // vlc ignoring mpv still refuses mpv. An ignored name with an instance suffix shuts out that
  // instance alone, leaving vlc.instance8 and plain vlc when vlc.instance7 is ignored.
  const IgnoreRow rows[] = {
      {{}, {"mpv"}, "org.mpris.MediaPlayer2.mpv", false},
      {{}, {"mpv"}, "org.mpris.MediaPlayer2.vlc", true},
      {{}, {"mpv"}, "org.mpris.MediaPlayer2.mpvx", true},
      {{}, {"firefox"}, "org.mpris.MediaPlayer2.firefox.instance_1_84", false},
      {{}, {"org.mpris.MediaPlayer2.chromium"}, "org.mpris.MediaPlayer2.chromium.instance7", false},
      {{}, {"vlc.instance7"}, "org.mpris.MediaPlayer2.vlc.instance7", false},
      {{}, {"vlc.instance7"}, "org.mpris.MediaPlayer2.vlc.instance8", true},
      {{}, {"vlc.instance7"}, "org.mpris.MediaPlayer2.vlc", true},
      {{}, {"mpv", "firefox"}, "org.mpris.MediaPlayer2.firefox", false},
      {{}, {"mpv", "firefox"}, "org.mpris.MediaPlayer2.mpv", false},
      {{}, {"mpv", "firefox"}, "org.mpris.MediaPlayer2.elisa", true},
      {{}, {""}, "org.mpris.MediaPlayer2.mpv", true},
      {"vlc", {"vlc.instance2"}, "org.mpris.MediaPlayer2.vlc.instance2", false},
      {"vlc", {"vlc.instance2"}, "org.mpris.MediaPlayer2.vlc.instance3", true},
      {"vlc", {"mpv"}, "org.mpris.MediaPlayer2.mpv", false},
      {"vlc", {"vlc"}, "org.mpris.MediaPlayer2.vlc", false},
      {{}, {"mpv"}, "org.mpris.MediaPlayer2.playerctld", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(PlayerFilter(row.option, row.ignored).matches(row.busName), row.matches)
        << row.option.value_or("(follow)") << " ignoring " << row.ignored.front() << " vs "
        << row.busName;
  }
}

// {player}: the name --player takes.
TEST(PlayerFilter, APlayersNameIsItsBusNameWithoutPrefixAndInstance) {
  // The last two rows keep their endings: instancex has no digits, and instance7 has no name
  // before it that would remain once it was cut.
  const std::pair<const char*, const char*> rows[] = {
      {"org.mpris.MediaPlayer2.mpv", "mpv"},
      {"org.mpris.MediaPlayer2.vlc.instance4242", "vlc"},
      {"org.mpris.MediaPlayer2.firefox.instance_1_84", "firefox"},
      {"org.mpris.MediaPlayer2.io.github.celluloid_player.Celluloid.instance-1",
       "io.github.celluloid_player.Celluloid"},
      {"org.mpris.MediaPlayer2.vlc.instancex", "vlc.instancex"},
      {"org.mpris.MediaPlayer2.instance7", "instance7"},
  };
  for (const auto& [busName, name] : rows) {
    EXPECT_EQ(playerNameOf(busName), name) << busName;
    // The shortened name must work as an option that finds the same player again.
    EXPECT_TRUE(PlayerFilter(std::string(name)).matches(busName)) << "no round trip: " << name;
  }
}

class PlayerChoice : public ::testing::Test {
 protected:
  // Enters "a" as org.mpris.MediaPlayer2.a on connection :1.a. The owner comes first, because the
  // other two calls look up the entry it makes. The answer carries Unknown so that the state under
  // test arrives as a playback change.
  void add(const std::string& name, Playback playback) {
    directory.ownerChanged("org.mpris.MediaPlayer2." + name, ":1." + name);
    directory.markAnswering("org.mpris.MediaPlayer2." + name, Playback::Unknown);
    directory.playbackChanged(":1." + name, playback);
  }
  // Reaches the player only while it is still on the connection that add() gave it.
  void set(const std::string& name, Playback playback) {
    directory.playbackChanged(":1." + name, playback);
  }
  std::string chosen() const {
    const PlayerEntry* entry = directory.chosen();
    // 23 is the length of "org.mpris.MediaPlayer2.", which leaves the short name given to add().
    return entry ? entry->busName.substr(23) : "(none)";
  }

  // No name is asked for, so the choice rests on the players' states alone. Each test gets a
  // fresh, empty directory.
  PlayerDirectory directory{PlayerFilter(std::nullopt)};
};

TEST_F(PlayerChoice, PlayingFirstThenMostRecentlyPlayedThenFirstToAppear) {
  EXPECT_EQ(chosen(), "(none)");
  add("a", Playback::Paused);
  add("b", Playback::Stopped);
  EXPECT_EQ(chosen(), "a");  // nobody played: the first to appear

  add("c", Playback::Playing);
  EXPECT_EQ(chosen(), "c");
  set("b", Playback::Playing);
  EXPECT_EQ(chosen(), "b");  // two playing: the latest to start
  set("b", Playback::Paused);
  EXPECT_EQ(chosen(), "c");  // the one still playing
  set("c", Playback::Paused);
  // b started after c, yet c wins: what counts is who was playing last, not who started last.
  EXPECT_EQ(chosen(), "c");  // nobody plays: the one that played last
  set("c", Playback::Paused);
  EXPECT_EQ(chosen(), "c");  // a repeated state is no new playing

  directory.ownerChanged("org.mpris.MediaPlayer2.c", "");
  // With c gone, b outranks a, which appeared earlier but has never played.
  EXPECT_EQ(chosen(), "b");
}

TEST_F(PlayerChoice, APlayerThatDoesNotAnswerIsPassedOverUntilItDoes) {
  add("a", Playback::Paused);
  add("b", Playback::Playing);
  EXPECT_TRUE(directory.markNotAnswering("org.mpris.MediaPlayer2.b"));
  EXPECT_FALSE(directory.markNotAnswering("org.mpris.MediaPlayer2.b"));  // no news
  EXPECT_EQ(chosen(), "a");
  // b returns without another ownerChanged(), so its entry outlived the silence; the answer brings
  // its state along, and Playing beats the paused a.
  EXPECT_TRUE(directory.markAnswering("org.mpris.MediaPlayer2.b", Playback::Playing));
  EXPECT_EQ(chosen(), "b");
  EXPECT_FALSE(directory.markAnswering("org.mpris.MediaPlayer2.b", Playback::Playing));

  // With every player silent there is no choice at all, not a fallback to a silent one.
  directory.markNotAnswering("org.mpris.MediaPlayer2.a");
  directory.markNotAnswering("org.mpris.MediaPlayer2.b");
  EXPECT_EQ(chosen(), "(none)");
}

TEST_F(PlayerChoice, ANewOwnerBehindANameIsANewPlayer) {
  add("a", Playback::Playing);
  directory.markNotAnswering("org.mpris.MediaPlayer2.a");
  EXPECT_TRUE(directory.ownerChanged("org.mpris.MediaPlayer2.a", ":1.99"));
  const PlayerEntry* entry = directory.find("org.mpris.MediaPlayer2.a");
  ASSERT_NE(entry, nullptr);
  EXPECT_FALSE(entry->answering);  // not until it has answered
  EXPECT_EQ(chosen(), "(none)");
  // The Playing that add() recorded for the old owner does not carry over.
  EXPECT_EQ(entry->playback, Playback::Unknown);
  // News from the old connection no longer reaches it.
  EXPECT_FALSE(directory.playbackChanged(":1.a", Playback::Playing));
  // A playback change is taken in even before the new owner has been marked as answering.
  EXPECT_TRUE(directory.playbackChanged(":1.99", Playback::Playing));
  EXPECT_FALSE(directory.ownerChanged("org.mpris.MediaPlayer2.a", ":1.99"));  // same owner
}

TEST(PlayerDirectory, ANamedPlayerIgnoresTheOthers) {
  PlayerDirectory directory{PlayerFilter(std::string("vlc"))};
  // A refused name gets no entry, so the playback change from its connection finds nothing to
  // update.
  EXPECT_FALSE(directory.ownerChanged("org.mpris.MediaPlayer2.mpv", ":1.1"));
  EXPECT_FALSE(directory.playbackChanged(":1.1", Playback::Playing));
  EXPECT_EQ(directory.chosen(), nullptr);
  EXPECT_TRUE(directory.ownerChanged("org.mpris.MediaPlayer2.vlc.instance3", ":1.2"));
  EXPECT_EQ(directory.chosen(), nullptr);  // until it has answered
  // Paused is enough: a player has to answer to be chosen, not to play.
  directory.markAnswering("org.mpris.MediaPlayer2.vlc.instance3", Playback::Paused);
  ASSERT_NE(directory.chosen(), nullptr);
  EXPECT_EQ(directory.chosen()->busName, "org.mpris.MediaPlayer2.vlc.instance3");
  // What a player announces reaches the entries of its own connection only.
  EXPECT_EQ(directory.byOwner(":1.2").size(), 1u);
  EXPECT_TRUE(directory.byOwner(":1.1").empty());
}

}  // namespace
}  // namespace platform::mpris
