// The C interface as a C program reaches it: through dlopen and dlsym of the built library, by
// the exported names alone. The test links the platform library (for the fake player and the
// notification centre), not Audrix.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Audrix/AudrixC.h"
#include "CBlockRecord.h"
#include "NotificationRecorder.h"
#include "RecordingScriptService.h"
#include "ScopedScriptService.h"

namespace {

// The library, opened once for the whole run and never closed: its statics stay valid.
void* library() {
  // A static local is initialised once, even with several threads. If the lambda throws, it stays
  // uninitialised and the next call tries again.
  static void* const handle = [] {
    // RTLD_LOCAL keeps the library's names out of the global lookup, so they have to be fetched
    // through this handle.
    void* opened = ::dlopen(AUDRIX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (opened == nullptr) {
      throw std::runtime_error(std::string("dlopen: ") + ::dlerror());
    }
    return opened;
  }();
  return handle;
}

// Looks up an exported function or variable and casts its address to the pointer type asked for.
// The type is not checked against the library; a wrong one would show only in use.
template <typename Pointer>
Pointer symbol(const char* name) {
  void* const address = ::dlsym(library(), name);
  if (address == nullptr) {
    throw std::runtime_error(std::string("missing symbol ") + name);
  }
  return reinterpret_cast<Pointer>(address);
}

// The C interface, resolved by name. The declarations' types come from AudrixC.h.
struct CInterface {
// Declares a function pointer member named like the function it holds. The leading :: reaches the
// header's declaration instead of the member, and decltype does not evaluate its operand, so the
// test needs no link to the library. #name turns the same word into the text for the lookup.
#define AUDRIX_RESOLVE(name) decltype(&::name) name = symbol<decltype(&::name)>(#name)
  AUDRIX_RESOLVE(AudrixExecuteAppleScriptWithString);
  AUDRIX_RESOLVE(AudrixStringFree);
  // The header also has an enum of this name; in an expression the function is the one found.
  AUDRIX_RESOLVE(AudrixPlayerState);
  AUDRIX_RESOLVE(AudrixSetPlayerState);
  AUDRIX_RESOLVE(AudrixSoundVolume);
  AUDRIX_RESOLVE(AudrixSetSoundVolume);
  AUDRIX_RESOLVE(AudrixInternalNotificationKey);
  AUDRIX_RESOLVE(AudrixCurrentTrack);
  AUDRIX_RESOLVE(AudrixSetCurrentTrack);
  AUDRIX_RESOLVE(AudrixTrackCreate);
  AUDRIX_RESOLVE(AudrixTrackRelease);
  AUDRIX_RESOLVE(AudrixTrackCopyTitle);
  AUDRIX_RESOLVE(AudrixTrackCopyArtist);
  AUDRIX_RESOLVE(AudrixTrackCopyAlbum);
  AUDRIX_RESOLVE(AudrixTrackCopyArtworkUrl);
  AUDRIX_RESOLVE(AudrixTrackPositionPercentage);
  AUDRIX_RESOLVE(AudrixTrackSetPositionPercentage);
  AUDRIX_RESOLVE(AudrixTrackPosition);
  AUDRIX_RESOLVE(AudrixTrackDuration);
  AUDRIX_RESOLVE(AudrixPlayNext);
  AUDRIX_RESOLVE(AudrixPlayPrevious);
#undef AUDRIX_RESOLVE
};

// A text from the library, freed by the library's own function.
struct CText {
  // A reference, so the interface has to outlive the text. Here the fixture holds it for the whole
  // test.
  const CInterface& c;
  char* text;
  // Runs for a null text too, so the library's free function has to accept null.
  ~CText() { c.AudrixStringFree(text); }
  std::optional<std::string> value() const {
    // The result is a copy, so it stays valid after the temporary CText has freed the original.
    // Null becomes nullopt, while "" stays an empty string.
    return text ? std::optional<std::string>(text) : std::nullopt;
  }
};

class CInterfaceTest : public ::testing::Test {
 protected:
  RecordingScriptService& player() { return *service_; }
  // The object is built directly in the caller, so the text is freed once. Copying a CText would
  // free it twice.
  CText text(char* owned) const { return CText{c, owned}; }

  const CInterface c;

 private:
  ScopedScriptService<RecordingScriptService> service_{std::make_shared<RecordingScriptService>()};
};

TEST(CInterfaceVersion, SymbolsHoldTheVersion) {
  EXPECT_EQ(*symbol<const double*>("AudrixVersionNumber"), 1.0);
  const auto* version = symbol<const unsigned char*>("AudrixVersionString");
  EXPECT_STREQ(reinterpret_cast<const char*>(version), "@(#)PROGRAM:Audrix  PROJECT:Melobar-1\n");
  // The comparison is compiled as C, so it tests the enum values that a C caller gets.
  EXPECT_NE(cHeaderHasThePlayerStateValues(), 0);
}

TEST_F(CInterfaceTest, RunsScriptsAndHandsOverOwnedCopies) {
  player().answerText("get name of current track", "Harbour Lights");
  player().answerText("get artist of current track", "");
  player().answerNoText("play");

  EXPECT_EQ(text(c.AudrixExecuteAppleScriptWithString("get name of current track")).value(),
            "Harbour Lights");
  // An empty answer has to stay apart from no answer: this one gives "", the "play" below gives
  // null.
  EXPECT_EQ(text(c.AudrixExecuteAppleScriptWithString("get artist of current track")).value(), "");
  EXPECT_EQ(text(c.AudrixExecuteAppleScriptWithString("play")).value(), std::nullopt);
  // A null script still reaches the player as an empty command, the fourth entry in the log below.
  EXPECT_EQ(text(c.AudrixExecuteAppleScriptWithString(nullptr)).value(), std::nullopt);
  EXPECT_EQ(player().commands(),
            (std::vector<std::string>{"get name of current track", "get artist of current track",
                                      "play", ""}));
  c.AudrixStringFree(nullptr);
}

TEST_F(CInterfaceTest, TrackHandlesReadSeekAndOwnTheirTrack) {
  player().answerText("get name of current track", "Harbour Lights");
  player().answerText("get artist of current track", "Nora Vale");
  player().answerText("get album of current track", "Low Tide");
  player().answerText("get artwork url of current track", "file:///cover.png");
  // The player gives the duration in milliseconds and the position in seconds: 200000 reads as
  // 200.0, and 50.0 of 200.0 is the share 0.25.
  player().answerText("get duration of current track", "200000");
  player().answerText("get player position", "50.0");

  AudrixTrack* const made = c.AudrixTrackCreate();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(text(c.AudrixTrackCopyTitle(made)).value(), "Harbour Lights");
  EXPECT_EQ(text(c.AudrixTrackCopyArtist(made)).value(), "Nora Vale");
  EXPECT_EQ(text(c.AudrixTrackCopyAlbum(made)).value(), "Low Tide");
  EXPECT_EQ(text(c.AudrixTrackCopyArtworkUrl(made)).value(), "file:///cover.png");
  EXPECT_EQ(c.AudrixTrackDuration(made), 200.0);
  EXPECT_EQ(c.AudrixTrackPosition(made), 50.0);
  EXPECT_EQ(c.AudrixTrackPositionPercentage(made), 0.25);
  player().clearLog();
  // Seeking asks for the duration first, then sends 0.25 * 200.0 = 50.0 as the position.
  c.AudrixTrackSetPositionPercentage(made, 0.25);
  // Not a number still costs a duration query, but no position is sent, so the log holds three
  // commands and not four.
  c.AudrixTrackSetPositionPercentage(made, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(player().commands(), (std::vector<std::string>{"get duration of current track",
                                                           "set player position to 50.0",
                                                           "get duration of current track"}));

  // The borrowed handle of the current track is one stable handle that the caller must not
  // end; the library holds its own reference to a track made current, so releasing the
  // caller's handle afterwards leaves the current track alive.
  AudrixTrack* const current = c.AudrixCurrentTrack();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(c.AudrixCurrentTrack(), current);
  c.AudrixSetCurrentTrack(made);
  // Ends the caller's own reference. The title read below shows that the current track still works
  // without it.
  c.AudrixTrackRelease(made);
  // Goes against the borrowing rule on purpose: the release must leave the current track usable.
  c.AudrixTrackRelease(current);
  EXPECT_EQ(c.AudrixCurrentTrack(), current);
  EXPECT_EQ(text(c.AudrixTrackCopyTitle(current)).value(), "Harbour Lights");
  // Setting null does not leave the library without a current track: the next line still gets a
  // duration from one.
  c.AudrixSetCurrentTrack(nullptr);
  EXPECT_EQ(c.AudrixTrackDuration(c.AudrixCurrentTrack()), 200.0);
}

TEST_F(CInterfaceTest, ANullTrackHandleAnswersNothingAndSendsNothing) {
  // Compared directly, without a CText, because a null answer leaves nothing to free.
  EXPECT_EQ(c.AudrixTrackCopyTitle(nullptr), nullptr);
  EXPECT_EQ(c.AudrixTrackCopyArtist(nullptr), nullptr);
  EXPECT_EQ(c.AudrixTrackCopyAlbum(nullptr), nullptr);
  EXPECT_EQ(c.AudrixTrackCopyArtworkUrl(nullptr), nullptr);
  EXPECT_EQ(c.AudrixTrackPositionPercentage(nullptr), 0.0);
  EXPECT_EQ(c.AudrixTrackPosition(nullptr), 0.0);
  EXPECT_EQ(c.AudrixTrackDuration(nullptr), 0.0);
  c.AudrixTrackSetPositionPercentage(nullptr, 0.5);
  c.AudrixTrackRelease(nullptr);
  EXPECT_TRUE(player().commands().empty());
}

TEST_F(CInterfaceTest, PlayerStateAndTheNotification) {
  // An assertion that stops the test, since the recorder below listens under this key and would
  // hear nothing under a wrong one.
  ASSERT_STREQ(c.AudrixInternalNotificationKey(), "com.Halvorn.Melobar.NotificationKey");
  NotificationRecorder posts(c.AudrixInternalNotificationKey());

  player().answerText("get player state", "kPSP");
  EXPECT_EQ(c.AudrixPlayerState(), AudrixPlayerStatePlaying);
  // A code other than the playing one reads as paused, here that of a stopped player.
  player().answerText("get player state", "kPSS");
  EXPECT_EQ(c.AudrixPlayerState(), AudrixPlayerStatePaused);

  player().clearLog();
  c.AudrixSetPlayerState(AudrixPlayerStatePaused);
  c.AudrixSetPlayerState(AudrixPlayerStatePlaying);
  c.AudrixSetPlayerState(7);  // no such state: nothing is sent or posted
  EXPECT_EQ(player().commands(), (std::vector<std::string>{"pause", "play"}));
  const auto senders = posts.senders();
  ASSERT_EQ(senders.size(), 2u);
  // Both posts have to name the same sender, and not null, so that a listener can filter by it.
  EXPECT_NE(senders[0], nullptr);
  EXPECT_EQ(senders[0], senders[1]);
}

TEST_F(CInterfaceTest, SoundVolumeReadsMinusOneWithoutAnAnswerAndSetsClampedThenPosts) {
  NotificationRecorder posts(c.AudrixInternalNotificationKey());
  player().answerText("get sound volume", "55");
  EXPECT_EQ(c.AudrixSoundVolume(), 55);
  // An answer that is not a number reads like a missing one. -1 lies outside the range 0 to 100
  // that setting allows, so it can't be mistaken for a volume.
  player().answerText("get sound volume", "loud");
  EXPECT_EQ(c.AudrixSoundVolume(), -1);
  player().answerNoText("get sound volume");
  EXPECT_EQ(c.AudrixSoundVolume(), -1);
  EXPECT_TRUE(posts.senders().empty()) << "reading posts nothing";

  player().clearLog();
  c.AudrixSetSoundVolume(60);
  c.AudrixSetSoundVolume(250);
  // -1 has no special meaning when written: it is clamped to 0, as 250 is clamped to 100.
  c.AudrixSetSoundVolume(-1);
  EXPECT_EQ(player().commands(),
            (std::vector<std::string>{"set sound volume to 60", "set sound volume to 100",
                                      "set sound volume to 0"}));
  EXPECT_EQ(posts.senders().size(), 3u);
}

TEST_F(CInterfaceTest, SkipsCallTheBlockOnceBeforeTheNotification) {
  using Skip = void (*)(void (*)(void*), void*);
  struct Case {
    const char* name;
    Skip skip;
    const char* command;
  };
  const Case cases[] = {{"next", c.AudrixPlayNext, "play (next track)"},
                        {"previous", c.AudrixPlayPrevious, "play (previous track)"}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    player().clearLog();
    int posts = 0;
    // Declared after the counter, so it is destroyed before the counter that its callback refers
    // to.
    NotificationRecorder recorder(c.AudrixInternalNotificationKey(), [&] { ++posts; });

    // The last field starts at -1, so a 0 there proves that the block ran and saw no post. It
    // would stay -1 if the block had never run.
    CBlockRecord record{0, &posts, -1};
    row.skip(&recordBlockCall, &record);
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.postsAtFirstCall, 0) << "the block runs before the notification";
    EXPECT_EQ(posts, 1);

    row.skip(nullptr, nullptr);  // no block: the command and the post still happen
    EXPECT_EQ(posts, 2);
    // Each row skips twice, with and without a block, so its command is logged twice.
    EXPECT_EQ(player().commands(), (std::vector<std::string>{row.command, row.command}));
  }
}

}  // namespace
