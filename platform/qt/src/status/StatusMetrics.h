#pragma once

namespace platform::qt {

// A status item's content, as measured and as drawn: room on either side of it, and between
// its icon and its text.
constexpr double statusPadding = 8.0;
constexpr double statusIconTextSpacing = 4.0;

}  // namespace platform::qt
