/*
 * Asks for the player's name and whether its window can be raised, and sends the command that
 * raises it.
 */
#include "Audrix/Audrix.h"

std::optional<std::string> Audrix::playerName() {
  return executeAppleScriptWithString("get name");
}

// An absent answer compares unequal to the text, so it reads as false.
bool Audrix::playerCanRaise() {
  // An AppleScript boolean's text form.
  return executeAppleScriptWithString("get raisable") == "true";
}

void Audrix::raisePlayer() {
  executeAppleScriptWithString("activate");
}
