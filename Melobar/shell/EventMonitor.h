#pragma once

#include <functional>
#include <memory>

#include "platform/Object.h"
#include "platform/ui/Event.h"

// Watches the chosen kinds of mouse events that the user sends to other applications and hands
// each to the handler. A thin owner of one global-monitor registration: present while running,
// absent while stopped.
class EventMonitor {
 public:
  using Handler = std::function<void(platform::ui::Event* event)>;

  EventMonitor(platform::ui::EventMask mask, Handler handler);
  ~EventMonitor();
  EventMonitor(const EventMonitor&) = delete;
  EventMonitor& operator=(const EventMonitor&) = delete;

  void start();
  void stop();
  bool isRunning() const { return monitor_ != nullptr; }

 private:
  std::shared_ptr<platform::Object> monitor_;
  const platform::ui::EventMask mask_;
  const Handler handler_;
};
