/* Compiled as strict C11: it also shows that the C interface's header is valid C. */
#include "CBlockRecord.h"

#include "Audrix/AudrixC.h"

void recordBlockCall(void* context) {
  struct CBlockRecord* record = (struct CBlockRecord*)context;
  if (record->calls == 0) {
    record->postsAtFirstCall = *record->postsSoFar;
  }
  record->calls += 1;
}

int cHeaderHasThePlayerStateValues(void) {
  enum AudrixPlayerState playing = AudrixPlayerStatePlaying;
  enum AudrixPlayerState paused = AudrixPlayerStatePaused;
  return playing == 0 && paused == 1;
}
