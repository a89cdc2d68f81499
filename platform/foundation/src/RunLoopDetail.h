#pragma once

#include <cstdint>

namespace platform::detail {

// Counts installations of the main loop's implementation, so that a timer started on an
// earlier implementation never stops a timer of the current one.
std::uint64_t loopGeneration();

// Wakes every worker waiting in dispatchSyncMain whose block has not started to run.
void abandonWaitingHandOffs();

}  // namespace platform::detail
