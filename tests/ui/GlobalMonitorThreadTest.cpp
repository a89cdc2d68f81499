#include <chrono>
#include <thread>

#include "UiTestFixture.h"
#include "Watchdog.h"
#include "platform/ui/Event.h"

using namespace platform::ui;

namespace {

using GlobalMonitorThreadTest = UiTest;

// A backend's watcher thread reports a press: the handler runs later, on the main thread.
TEST_F(GlobalMonitorThreadTest, EventFromAnotherThreadIsHandledOnTheMainThread) {
  Watchdog watchdog(std::chrono::seconds(10), "the watcher thread");
  std::thread::id handledOn;
  int calls = 0;
  auto monitor = Event::addGlobalMonitorForEventsMatchingMask(
      EventMaskRightMouseDown, [&](const Event& event) {
        ++calls;
        handledOn = std::this_thread::get_id();
        EXPECT_EQ(event.locationOnScreen(), (Point{3, 4}));
      });

  std::thread watcher([] {
    Event::dispatchToGlobalMonitors(
        Event(EventType::RightMouseDown, Point{3, 4}, nullptr, Point{3, 4}));
  });
  watcher.join();
  EXPECT_EQ(calls, 0);  // not on the watcher thread

  loop->runPending();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(handledOn, std::this_thread::get_id());
  Event::removeMonitor(monitor);
}

}  // namespace
