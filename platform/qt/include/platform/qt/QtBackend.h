#pragma once

#include <memory>

#include "platform/Export.h"
#include "platform/RunLoop.h"
#include "platform/ui/Backend.h"

namespace platform::qt {

// The desktop backend on Qt 6 Widgets. Use in main(), in this order:
//
//   auto backend = platform::qt::makeQtBackend(argc, argv);   // makes the QApplication
//   if (!backend) { ...headless... }                          // no display could be opened
//   platform::RunLoop::main().install(platform::qt::makeQtEventLoop());
//   platform::ui::installUiBackend(std::move(backend));
//   const int status = platform::ui::applicationMain(argc, argv, makeDelegate);
//   platform::ui::installUiBackend(nullptr);                  // Qt goes before main returns
//   return status;
//
// The backend owns the QApplication, so it must be made first and outlive every view it shows;
// the event loop runs on that QApplication and must be installed from the same (main) thread.
// Destroy the backend before main() returns: Qt torn down by the exit-time destructors may
// find its own globals gone already.
// `argc` must stay valid for the QApplication's lifetime (Qt keeps a reference to it).
//
// The status item appears as a StatusNotifierItem on the session bus while a
// StatusNotifierWatcher is there, otherwise as a small always-on-top window at the top right
// of the screen; it moves between the two as the watcher comes and goes. Presses in other
// applications reach Event's global monitors through XInput2 raw events on X11; on Wayland
// the popover losing activation stands in for them. On a Wayland session with XWayland the
// backend runs on XWayland unless QT_QPA_PLATFORM says otherwise.
//
// None when no display can be opened.
PLATFORM_API std::unique_ptr<platform::ui::UiBackend> makeQtBackend(int& argc, char** argv);

// The main run loop on Qt's event loop: timers are QTimers, post() queues the block on an
// object of the main thread. Needs the QApplication of makeQtBackend().
PLATFORM_API std::unique_ptr<platform::EventLoopImplementation> makeQtEventLoop();

}  // namespace platform::qt
