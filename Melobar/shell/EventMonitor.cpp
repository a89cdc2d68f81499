#include "shell/EventMonitor.h"

#include <utility>

using platform::ui::Event;

EventMonitor::EventMonitor(platform::ui::EventMask mask, Handler handler)
    : mask_(mask), handler_(std::move(handler)) {}

EventMonitor::~EventMonitor() {
  stop();
}

void EventMonitor::start() {
  // A second start would leave the first registration behind with nobody to remove it.
  stop();
  monitor_ = Event::addGlobalMonitorForEventsMatchingMask(mask_, [this](const Event& event) {
    // The handler gets an event of its own, so it can pass it on as a sender.
    Event copy(event.type(), event.locationInWindow(), event.window(), event.locationOnScreen());
    handler_(&copy);
  });
}

void EventMonitor::stop() {
  if (!monitor_) {
    return;
  }
  Event::removeMonitor(monitor_);
  monitor_.reset();
}
