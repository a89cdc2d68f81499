#ifndef PLATFORM_SCRIPTSERVICEC_H
#define PLATFORM_SCRIPTSERVICEC_H

/*
 * Choosing the process-wide script service from C, so that a C program can talk to the player
 * bridge (Audrix/AudrixC.h) at all: until a service is chosen every query reads as no answer.
 */

#include "platform/Export.h"

#ifdef __cplusplus
extern "C" {
#endif

/*
 * `name` names the service:
 *   "demo"               the built-in demo player;
 *   "osascript"          runs `osascript -e SCRIPT` for every script;
 *   "osascript:PROGRAM"  the same with PROGRAM (a path or a name looked up in PATH).
 * Returns 0 when the service is installed, replacing the one before; -1 for NULL, an unknown
 * name or an empty PROGRAM, and then the service before stays in place.
 */
PLATFORM_API int MelobarUseScriptService(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* PLATFORM_SCRIPTSERVICEC_H */
