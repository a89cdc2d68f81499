#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace platform {

// Whether the session bus answers a new client: connects and says hello as the library's
// connections do, but waits at most `within` and gives up as soon as `stopped` (if given) says
// so. The library waits for its handshake without a limit of its own (sd-bus allows 90 s), so
// a bus socket that accepts and never answers is found out here first. Built into each library
// that asks (the instance's commands, the MPRIS backend), hidden in it.
struct BusGreeting {
  enum class Outcome {
    Answered,     // a connection made now will be ready at once
    Unreachable,  // no address, or nothing listens there
    Silent,       // it accepted the connection and said nothing within the bound
    GivenUp,      // `stopped` said so first
  };
  Outcome outcome = Outcome::Answered;
  std::string detail;  // why not, in words
};
BusGreeting greetSessionBus(std::chrono::milliseconds within, const std::function<bool()>& stopped);

}  // namespace platform
