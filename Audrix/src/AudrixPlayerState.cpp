#include "Audrix/Audrix.h"
#include "UpdateNotification.h"

PlayerState Audrix::playerState() {
  const auto answer = executeAppleScriptWithString("get player state");
  if (!answer) {
    return PlayerState::paused;
  }
  return playerStateFromRawValue(*answer).value_or(PlayerState::paused);
}

void Audrix::setPlayerState(PlayerState state) {
  // The state is not read first: "play" while playing is still sent, and still announced.
  executeAppleScriptWithString(state == PlayerState::playing ? "play" : "pause");
  audrix_internal::postUpdateNotification();
}
