/*
 * Asks the player for its own name and returns the answer unchanged.
 */
#include "Audrix/Audrix.h"

std::optional<std::string> Audrix::playerName() {
  return executeAppleScriptWithString("get name");
}
