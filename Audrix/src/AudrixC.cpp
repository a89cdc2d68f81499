/*
 * Carries the C++ player bridge over to plain C functions. A track function turns its handle into
 * a shared track with trackOf, calls one Track member on it and hands back a malloc'ed text, a
 * number or nothing. Calls into the bridge run inside guarded, which turns an exception into the
 * function's fallback value. The one piece of state kept here is the handle for the current track;
 * the track itself is held behind Audrix::currentTrack.
 */
#include "Audrix/AudrixC.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include "Audrix/Audrix.h"

// A handle made by AudrixTrackCreate holds its own reference to its track. The one handle of
// AudrixCurrentTrack holds none: it stands for whatever track is current at each call.
struct AudrixTrack {
  std::shared_ptr<Track> track;
  // Set only on the library's own handle: trackOf then ignores the track field, and
  // AudrixTrackRelease leaves the handle alone.
  bool isCurrentTrack = false;
};

namespace {

AudrixTrack& currentTrackHandle() {
  // Made once and never deleted, so the pointer a C caller keeps stays usable even while static
  // objects are being destroyed.
  static AudrixTrack* const handle = new AudrixTrack{nullptr, true};
  return *handle;
}

// Returns an owning pointer, not a reference: the track stays alive through the member call even
// if the current track is replaced meanwhile. A null handle gives a null track, which the callers
// check for.
std::shared_ptr<Track> trackOf(const AudrixTrack* handle) {
  if (handle == nullptr) {
    return nullptr;
  }
  return handle->isCurrentTrack ? Audrix::currentTrack() : handle->track;
}

// A malloc'ed copy for the caller, or NULL for an absent answer (or when memory runs out).
char* copyForCaller(const std::optional<std::string>& text) {
  // Only an absent answer gives NULL; an empty text goes on and becomes a one-byte copy holding
  // just the NUL.
  if (!text) {
    return nullptr;
  }
  const std::size_t length = std::strlen(text->c_str());  // a C text ends at the first NUL
  auto* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy != nullptr) {
    // The extra byte is the terminating NUL: "abc" has length 3 and copies 4 bytes.
    std::memcpy(copy, text->c_str(), length + 1);
  }
  return copy;
}

// Nothing crosses the C boundary as an exception: a failure gives `fallback`.
template <typename Result, typename Operation>
Result guarded(Result fallback, Operation&& operation) noexcept {
  try {
    return operation();
  } catch (...) {
    return fallback;
  }
}

// The form for operations without a result, chosen when no fallback is passed.
template <typename Operation>
void guarded(Operation&& operation) noexcept {
  try {
    operation();
  } catch (...) {
    // Absorbed, like every other failure of the bridge.
  }
}

using TextMember = std::optional<std::string> (Track::*)() const;

// The call through the member pointer is still virtual, so a derived track's override gives the
// answer.
char* copyTrackText(const AudrixTrack* handle, TextMember member) {
  // The result type is spelled out because a bare nullptr would be deduced as std::nullptr_t.
  return guarded<char*>(nullptr, [&]() -> char* {
    const auto track = trackOf(handle);
    return track ? copyForCaller(((*track).*member)()) : nullptr;
  });
}

using NumberMember = double (Track::*)() const;

double trackNumber(const AudrixTrack* handle, NumberMember member) {
  return guarded(0.0, [&] {
    const auto track = trackOf(handle);
    return track ? ((*track).*member)() : 0.0;
  });
}

using BlockFunction = void (*)(void* context);
using SkipOperation = void (*)(std::function<void()>);

void skipWithBlock(SkipOperation skip, BlockFunction block, void* context) {
  guarded([&] {
    std::function<void()> completion;
    // Without a block the completion stays empty, which the skip tests for; a lambda around a null
    // pointer would be called.
    if (block != nullptr) {
      // If a C++ block throws, the skip still posts its notification and rethrows, and the
      // exception ends in guarded.
      completion = [block, context] { block(context); };
    }
    skip(std::move(completion));
  });
}

}  // namespace

extern "C" {

char* AudrixExecuteAppleScriptWithString(const char* command) {
  return guarded<char*>(nullptr, [&] {
    return copyForCaller(Audrix::executeAppleScriptWithString(command != nullptr ? command : ""));
  });
}

// Has to be free, to match the malloc in copyForCaller; NULL is accepted.
void AudrixStringFree(char* string) {
  std::free(string);
}

int AudrixPlayerState(void) {
  return guarded(static_cast<int>(AudrixPlayerStatePaused), [] {
    return Audrix::playerState() == PlayerState::playing
               ? static_cast<int>(AudrixPlayerStatePlaying)
               : static_cast<int>(AudrixPlayerStatePaused);
  });
}

void AudrixSetPlayerState(int state) {
  // Checked as a plain int, since C can pass any number: 7 returns here, before a command is sent.
  if (state != AudrixPlayerStatePlaying && state != AudrixPlayerStatePaused) {
    return;
  }
  guarded([state] {
    Audrix::setPlayerState(state == AudrixPlayerStatePlaying ? PlayerState::playing
                                                             : PlayerState::paused);
  });
}

int AudrixSoundVolume(void) {
  // -1 lies outside 0 to 100, so no answer can't be mistaken for a silent player.
  return guarded(-1, [] { return Audrix::soundVolume().value_or(-1); });
}

void AudrixSetSoundVolume(int volume) {
  guarded([volume] { Audrix::setSoundVolume(volume); });
}

const char* AudrixInternalNotificationKey(void) {
  // The pointer stays valid because key() returns a string that is never destroyed.
  return guarded<const char*>(nullptr, [] { return InternalNotification::key().c_str(); });
}

AudrixTrack* AudrixCurrentTrack(void) {
  return &currentTrackHandle();
}

void AudrixSetCurrentTrack(AudrixTrack* track) {
  guarded([track] {
    // The library's own handle resolves to the track that is already current, so passing it
    // changes nothing.
    if (auto shared = trackOf(track)) {
      Audrix::setCurrentTrack(std::move(shared));
    }
  });
}

AudrixTrack* AudrixTrackCreate(void) {
  return guarded<AudrixTrack*>(nullptr, [] {
    return new AudrixTrack{std::make_shared<Track>(), false};
  });
}

void AudrixTrackRelease(AudrixTrack* track) {
  if (track == nullptr || track->isCurrentTrack) {
    return;  // the current track's handle belongs to the library
  }
  // Drops only this handle's reference; a track that was made current lives on through the
  // bridge's own.
  delete track;
}

char* AudrixTrackCopyTitle(const AudrixTrack* track) {
  return copyTrackText(track, &Track::title);
}

char* AudrixTrackCopyArtist(const AudrixTrack* track) {
  return copyTrackText(track, &Track::artist);
}

char* AudrixTrackCopyAlbum(const AudrixTrack* track) {
  return copyTrackText(track, &Track::album);
}

char* AudrixTrackCopyArtworkUrl(const AudrixTrack* track) {
  return copyTrackText(track, &Track::artworkUrl);
}

double AudrixTrackPositionPercentage(const AudrixTrack* track) {
  return trackNumber(track, &Track::positionPercentage);
}

void AudrixTrackSetPositionPercentage(AudrixTrack* track, double fraction) {
  guarded([&] {
    if (const auto shared = trackOf(track)) {
      shared->setPositionPercentage(fraction);
    }
  });
}

double AudrixTrackPosition(const AudrixTrack* track) {
  return trackNumber(track, &Track::position);
}

double AudrixTrackDuration(const AudrixTrack* track) {
  return trackNumber(track, &Track::duration);
}

void AudrixPlayNext(void (*block)(void* context), void* context) {
  skipWithBlock(&Audrix::playNext, block, context);
}

void AudrixPlayPrevious(void (*block)(void* context), void* context) {
  skipWithBlock(&Audrix::playPrevious, block, context);
}

}  // extern "C"
