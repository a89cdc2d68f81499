#include "platform/ui/Event.h"

#include "GlobalMonitors.h"
#include "platform/RunLoop.h"

namespace platform::ui {

Event::Event(EventType type, Point locationInWindow, Window* window, Point locationOnScreen)
    : type_(type),
      locationInWindow_(locationInWindow),
      window_(window),
      locationOnScreen_(locationOnScreen) {}

Event::~Event() = default;

std::shared_ptr<Object> Event::addGlobalMonitorForEventsMatchingMask(EventMask mask,
                                                                     MonitorHandler handler) {
  if (!handler) {
    return nullptr;
  }
  return GlobalMonitors::shared().add(mask, std::move(handler));
}

void Event::removeMonitor(const std::shared_ptr<Object>& monitor) {
  if (monitor) {
    GlobalMonitors::shared().remove(monitor);
  }
}

void Event::dispatchToGlobalMonitors(const Event& event) {
  // Events of the program's own windows are not another application's.
  if (event.window() != nullptr) {
    return;
  }
  if (RunLoop::main().isMainThread()) {
    GlobalMonitors::shared().dispatch(event);
    return;
  }
  // Handlers run on the main thread only: a backend's watcher thread hands the event over.
  RunLoop::main().post([type = event.type(), inWindow = event.locationInWindow(),
                        onScreen = event.locationOnScreen()] {
    GlobalMonitors::shared().dispatch(Event(type, inWindow, nullptr, onScreen));
  });
}

std::size_t Event::globalMonitorCount() {
  return GlobalMonitors::shared().count();
}

}  // namespace platform::ui
