#pragma once

namespace platform {

// libcurl's process-wide set-up, done once whichever thread asks first. Never undone: other
// libraries of the process may use libcurl too, and cleanup at exit is not thread-safe.
void ensureCurlInitialised();

}  // namespace platform
