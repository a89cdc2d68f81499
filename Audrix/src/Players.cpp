/*
 * Lists the players and reads or changes the followed one, each by one script command. The list
 * arrives as a single text, one line per player with a tab between name and identity, which
 * players() cuts into entries.
 */
#include <string_view>

#include "Audrix/Audrix.h"
#include "UpdateNotification.h"

std::vector<Audrix::PlayerListing> Audrix::players() {
  std::vector<PlayerListing> listing;
  const auto answer = executeAppleScriptWithString("get players");
  if (!answer) {
    return listing;
  }
  // Only a view: answer has to outlive the loop, and the entries take copies.
  std::string_view rest = *answer;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto tab = line.find('\t');
    if (line.empty()) {
      continue;
    }
    PlayerListing player;
    // Without a tab, npos makes substr take the whole line, which then serves as name and
    // identity.
    player.name = std::string(line.substr(0, tab));
    player.identity =
        tab == std::string_view::npos ? player.name : std::string(line.substr(tab + 1));
    listing.push_back(std::move(player));
  }
  return listing;
}

std::optional<std::string> Audrix::followedPlayer() {
  return executeAppleScriptWithString("get followed player");
}

std::optional<std::string> Audrix::followPlayer(const std::string& name) {
  // A name on more than one line would be another script, or none.
  std::optional<std::string> followed;
  // The name goes into the script as it stands; an empty or multi-line one sends nothing and
  // returns none.
  if (!name.empty() && name.find_first_of("\r\n") == std::string::npos) {
    followed = executeAppleScriptWithString("follow player " + name);
  }
  audrix_internal::postUpdateNotification();
  return followed;
}
