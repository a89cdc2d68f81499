/*
 * Forwards to the platform namespace's greeting; the explicit qualifier keeps the function from
 * calling itself.
 */
#include "platform/bus/BusCommands.h"

namespace platform::bus {

BusGreeting greetSessionBus(std::chrono::milliseconds within,
                            const std::function<bool()>& stopped) {
  return platform::greetSessionBus(within, stopped);
}

}  // namespace platform::bus
