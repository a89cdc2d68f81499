#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace platform::mpris {

// Whether the session bus answers a new client: connects and says hello, as a connection of
// the library would, but waits at most `within` and gives up as soon as `stopped` says so.
// The library waits for its handshake without a limit of its own (sd-bus allows 90 s), so a
// bus socket that accepts and never answers is found out here first. None when the bus
// answered; else why not.
std::optional<std::string> whySessionBusSilent(std::chrono::milliseconds within,
                                               const std::function<bool()>& stopped);

}  // namespace platform::mpris
