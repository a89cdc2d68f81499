#ifndef AUDRIX_AUDRIXC_H
#define AUDRIX_AUDRIXC_H

/*
 * The player bridge for C programs (C11 or C++). Nothing here throws or aborts: every failure
 * reads as NULL, 0.0, "paused" or (for the sound volume) -1, as in the C++ interface.
 *
 * Ownership:
 * - Texts returned by the Copy functions and by AudrixExecuteAppleScriptWithString are new
 *   NUL-terminated copies owned by the caller: free them with AudrixStringFree. NULL means no
 *   answer; an empty text is a present answer. An answer that holds a NUL byte ends there.
 * - AudrixTrackCreate returns a new track handle owned by the caller: end it with
 *   AudrixTrackRelease. The handle holds its own reference to the track, so a track that has
 *   been made the current track stays alive after the caller releases the handle.
 * - AudrixCurrentTrack returns a borrowed handle owned by the library, never NULL. It stays
 *   valid for the life of the process and always works on the track that is current at the
 *   time of the call, also after the current track has been replaced. Releasing it does
 *   nothing.
 * - A NULL track handle behaves like a track that gives no answers: NULL texts, 0.0 numbers,
 *   and setting the position does nothing.
 */

#include "Audrix/Export.h"
#include "Audrix/Version.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct AudrixTrack AudrixTrack;

/* The values of AudrixPlayerState and AudrixSetPlayerState. */
enum AudrixPlayerState { AudrixPlayerStatePlaying = 0, AudrixPlayerStatePaused = 1 };

/* A NULL command counts as the empty command. */
AUDRIX_API char* AudrixExecuteAppleScriptWithString(const char* command);
AUDRIX_API void AudrixStringFree(char* string);

AUDRIX_API int AudrixPlayerState(void);
/* Values other than the two of enum AudrixPlayerState are ignored: no command, no notification. */
AUDRIX_API void AudrixSetPlayerState(int state);

/* The player's sound volume, 0 to 100, or -1 when the player gives no usable answer. */
AUDRIX_API int AudrixSoundVolume(void);
/* Clamps `volume` to 0-100, sends it, then always posts the update notification. */
AUDRIX_API void AudrixSetSoundVolume(int volume);

/* The name of the update notification; owned by the library, valid for the life of the process. */
AUDRIX_API const char* AudrixInternalNotificationKey(void);

AUDRIX_API AudrixTrack* AudrixCurrentTrack(void);
/* Makes the handle's track the current one (the library takes its own reference). NULL is
 * ignored. */
AUDRIX_API void AudrixSetCurrentTrack(AudrixTrack* track);

AUDRIX_API AudrixTrack* AudrixTrackCreate(void);
AUDRIX_API void AudrixTrackRelease(AudrixTrack* track);

AUDRIX_API char* AudrixTrackCopyTitle(const AudrixTrack* track);
AUDRIX_API char* AudrixTrackCopyArtist(const AudrixTrack* track);
AUDRIX_API char* AudrixTrackCopyAlbum(const AudrixTrack* track);
AUDRIX_API char* AudrixTrackCopyArtworkUrl(const AudrixTrack* track);
AUDRIX_API double AudrixTrackPositionPercentage(const AudrixTrack* track);
AUDRIX_API void AudrixTrackSetPositionPercentage(AudrixTrack* track, double fraction);
AUDRIX_API double AudrixTrackPosition(const AudrixTrack* track);
AUDRIX_API double AudrixTrackDuration(const AudrixTrack* track);

/* The skip commands. `block` (if not NULL) is called once with `context`, during the call,
 * after the command and before the update notification. */
AUDRIX_API void AudrixPlayNext(void (*block)(void* context), void* context);
AUDRIX_API void AudrixPlayPrevious(void (*block)(void* context), void* context);

#ifdef __cplusplus
}
#endif

#endif /* AUDRIX_AUDRIXC_H */
