#pragma once

#include <cstddef>
#include <memory>

#include "platform/ui/Event.h"

namespace platform::ui {

// The registry behind Event's global monitors. Main thread only.
class GlobalMonitors {
 public:
  static GlobalMonitors& shared();

  std::shared_ptr<Object> add(EventMask mask, Event::MonitorHandler handler);
  void remove(const std::shared_ptr<Object>& monitor);
  // Runs the handlers whose mask holds the event's kind, in registration order. A monitor
  // removed by an earlier handler of the same dispatch is not called; one added is not either.
  void dispatch(const Event& event);
  std::size_t count() const;

 private:
  struct Registration;
  struct State;
  GlobalMonitors();
  std::unique_ptr<State> state_;
};

}  // namespace platform::ui
