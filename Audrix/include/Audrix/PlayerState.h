#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

#include "Audrix/Export.h"

// The player's playback state. The raw values are the four-character codes the player answers
// to "get player state"; they differ only in the case of the last letter.
enum class PlayerState {
  playing = 0,  // "kPSP"
  paused = 1,   // "kPSp"
};

// Exact and case-sensitive: no trimming, no folding of case. Any other text gives none.
AUDRIX_API std::optional<PlayerState> playerStateFromRawValue(std::string_view rawValue);
AUDRIX_API std::string_view rawValue(PlayerState state);

// The hash value of a state is its index.
namespace std {
template <>
struct hash<PlayerState> {
  std::size_t operator()(PlayerState state) const noexcept {
    return static_cast<std::size_t>(state);
  }
};
}  // namespace std
