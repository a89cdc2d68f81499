/*
 * Keeps the list of global event monitors and calls those whose mask matches an event. add returns
 * the registration itself as an opaque Object, and remove finds it again by address. The registry
 * and its caller share ownership, so dropping the returned pointer doesn't end a monitor; only
 * remove does.
 */
#include "GlobalMonitors.h"

#include <algorithm>
#include <vector>

namespace platform::ui {

struct GlobalMonitors::Registration : Object {
  Registration(EventMask eventMask, Event::MonitorHandler eventHandler)
      : mask(eventMask), handler(std::move(eventHandler)) {}
  EventMask mask;
  Event::MonitorHandler handler;
  // Cleared by remove, so that a dispatch still walking its snapshot skips a registration that has
  // already left the list.
  bool active = true;
};

struct GlobalMonitors::State {
  std::vector<std::shared_ptr<Registration>> registrations;
};

GlobalMonitors::GlobalMonitors() : state_(std::make_unique<State>()) {}

GlobalMonitors& GlobalMonitors::shared() {
  static GlobalMonitors monitors;
  return monitors;
}

std::shared_ptr<Object> GlobalMonitors::add(EventMask mask, Event::MonitorHandler handler) {
  auto registration = std::make_shared<Registration>(mask, std::move(handler));
  state_->registrations.push_back(registration);
  return registration;
}

void GlobalMonitors::remove(const std::shared_ptr<Object>& monitor) {
  auto& list = state_->registrations;
  auto found = std::find_if(list.begin(), list.end(), [&](const auto& registration) {
    return registration.get() == monitor.get();
  });
  // A monitor that was already removed, or never came from add, isn't found and changes nothing.
  if (found != list.end()) {
    (*found)->active = false;
    list.erase(found);
  }
}

void GlobalMonitors::dispatch(const Event& event) {
  const EventMask kind = eventMaskFor(event.type());
  // A snapshot, so handlers may add and remove monitors; each registration stays alive (with
  // its handler) until its call has returned.
  const auto snapshot = state_->registrations;
  for (const auto& registration : snapshot) {
    if (registration->active && (registration->mask & kind) != 0) {
      const Event::MonitorHandler handler = registration->handler;
      handler(event);
    }
  }
}

std::size_t GlobalMonitors::count() const {
  return state_->registrations.size();
}

}  // namespace platform::ui
