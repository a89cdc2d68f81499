#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Export.h"
#include "platform/Object.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Window;

// Event kinds, with the raw values of the desktop toolkit the program was designed on.
enum class EventType : int {
  LeftMouseDown = 1,
  LeftMouseUp = 2,
  RightMouseDown = 3,
  RightMouseUp = 4,
  MouseMoved = 5,
  MouseEntered = 8,
  MouseExited = 9,
  KeyDown = 10,
  KeyUp = 11,
  OtherMouseDown = 25,
  OtherMouseUp = 26,
};

using EventMask = std::uint64_t;
constexpr EventMask eventMaskFor(EventType type) {
  return EventMask{1} << static_cast<int>(type);
}
constexpr EventMask EventMaskLeftMouseDown = eventMaskFor(EventType::LeftMouseDown);    // 0x02
constexpr EventMask EventMaskRightMouseDown = eventMaskFor(EventType::RightMouseDown);  // 0x08

class PLATFORM_API Event : public Object {
 public:
  Event(EventType type, Point locationInWindow, Window* window = nullptr,
        Point locationOnScreen = {});
  ~Event() override;

  EventType type() const { return type_; }
  Point locationInWindow() const { return locationInWindow_; }
  Point locationOnScreen() const { return locationOnScreen_; }
  // The program's window the event belongs to; none for events sent to other applications.
  Window* window() const { return window_; }

  using MonitorHandler = std::function<void(const Event&)>;
  // Watches events of the kinds in `mask` that are sent to OTHER applications; the handler runs
  // on the main thread for each. Returns the registration, or none when the backend can't watch.
  static std::shared_ptr<Object> addGlobalMonitorForEventsMatchingMask(EventMask mask,
                                                                       MonitorHandler handler);
  static void removeMonitor(const std::shared_ptr<Object>& monitor);

  // Backends: an event was sent to another application. Runs the matching monitors' handlers.
  static void dispatchToGlobalMonitors(const Event& event);
  static std::size_t globalMonitorCount();

 private:
  EventType type_;
  Point locationInWindow_;
  Window* window_;
  Point locationOnScreen_;
};

}  // namespace platform::ui
