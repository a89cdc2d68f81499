/*
 * Translates between the player's state codes and PlayerState. Both directions use the same two
 * constants, so the text written for a state reads back as that state.
 */
#include "Audrix/PlayerState.h"

namespace {

constexpr std::string_view kPlayingRawValue = "kPSP";
constexpr std::string_view kPausedRawValue = "kPSp";

}  // namespace

std::optional<PlayerState> playerStateFromRawValue(std::string_view rawValue) {
  if (rawValue == kPlayingRawValue) {
    return PlayerState::playing;
  }
  if (rawValue == kPausedRawValue) {
    return PlayerState::paused;
  }
  return std::nullopt;
}

std::string_view rawValue(PlayerState state) {
  return state == PlayerState::playing ? kPlayingRawValue : kPausedRawValue;
}
