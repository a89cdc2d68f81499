#include "platform/SessionBusGreeting.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstring>

namespace platform {

BusGreeting greetSessionBus(std::chrono::milliseconds within,
                            const std::function<bool()>& stopped) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + within;
  sd_bus* bus = nullptr;
  // Connecting and sending the greeting do not wait; the answers are awaited below.
  if (const int rc = sd_bus_open_user(&bus); rc < 0) {
    return {BusGreeting::Outcome::Unreachable, std::strerror(-rc)};
  }
  BusGreeting greeting;
  for (;;) {
    if (sd_bus_is_ready(bus) > 0) {
      break;
    }
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) {
      greeting = {BusGreeting::Outcome::Unreachable, std::strerror(-processed)};
      break;
    }
    if (processed > 0) {
      continue;
    }
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      greeting = {BusGreeting::Outcome::Silent, "the session bus does not answer"};
      break;
    }
    if (stopped && stopped()) {
      greeting = {BusGreeting::Outcome::GivenUp, "given up"};
      break;
    }
    // Short waits, so that a stop is noticed soon.
    const auto wait = std::min<Clock::duration>(left, std::chrono::milliseconds(50));
    sd_bus_wait(bus, static_cast<std::uint64_t>(
                         std::chrono::duration_cast<std::chrono::microseconds>(wait).count()));
  }
  // Closed without flushing: nothing of this connection is worth waiting for.
  sd_bus_close_unref(bus);
  return greeting;
}

}  // namespace platform
