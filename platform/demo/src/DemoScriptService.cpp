/*
 * Puts a DemoPlayer behind a script front end; the empty Clock selects the main run loop's.
 */
#include <utility>

#include "platform/DemoPlayer.h"

namespace platform {

std::shared_ptr<ScriptService> makeDemoScriptService(std::vector<DemoTrack> playlist) {
  return std::make_shared<PlayerScriptFrontEnd>(
      "Audrix", std::make_shared<DemoPlayer>(DemoPlayer::Clock{}, std::move(playlist)));
}

}  // namespace platform
