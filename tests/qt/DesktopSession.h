#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "XvfbDisplay.h"
#include "session/QtUiBackend.h"

// The desktop of one test process: a virtual display, the Qt backend on it (installed as the
// UI backend) and the main run loop on Qt's event loop. Made on first use; taken down by
// the test environment at the end of the run, backend before display.
class DesktopSession {
 public:
  // The first call decides the backend's options; the default: the item in a window of its
  // own, presses elsewhere observed with XInput2.
  static DesktopSession& shared(platform::qt::QtUiBackend::Options options = {
                                    platform::qt::QtUiBackend::StatusHost::OwnWindow});
  static void tearDown();

  platform::qt::QtUiBackend& backend() { return *backend_; }
  XvfbDisplay& display() { return display_; }

 private:
  explicit DesktopSession(platform::qt::QtUiBackend::Options options);
  XvfbDisplay display_;
  platform::qt::QtUiBackend* backend_ = nullptr;
};

// Runs Qt's events until `condition` holds; false (after a last look) when `limit` passes.
bool pumpUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(5));
// Runs Qt's events for a while (to let the X server's answers come in).
void pumpFor(std::chrono::milliseconds duration);
// Runs xdotool on the display with these arguments; true when it succeeded.
bool xdotool(const std::string& arguments);
