// The global event monitor: one registration while running, none while stopped, and only the
// watched kinds of other applications' events reach its handler.

#include <vector>

#include "ProgramTest.h"
#include "platform/ui/Window.h"
#include "shell/EventMonitor.h"

using platform::headless::Driver;
using platform::ui::Event;
using platform::ui::EventType;

namespace {

// Starts and stops a monitor for left and right mouse-down, checking both the count of global
// registrations and the events its handler saw. The handler appends each event's type to a list in
// the fixture, so a case sends events through the driver and then compares that list.
class EventMonitorTest : public ProgramTest {
 protected:
  EventMonitor monitor{platform::ui::EventMaskLeftMouseDown | platform::ui::EventMaskRightMouseDown,
                       [this](Event* event) {
                         ASSERT_NE(event, nullptr);
                         seen.push_back(event->type());
                       }};
  std::vector<EventType> seen;
};

TEST_F(EventMonitorTest, RegistersWhileRunningOnly) {
  // A stop with no start before it has to leave the count at 0.
  monitor.stop();
  EXPECT_EQ(Event::globalMonitorCount(), 0u);
  monitor.start();
  EXPECT_EQ(Event::globalMonitorCount(), 1u);
  monitor.start();
  EXPECT_EQ(Event::globalMonitorCount(), 1u) << "a second start keeps one registration";
  monitor.stop();
  monitor.stop();
  EXPECT_EQ(Event::globalMonitorCount(), 0u);
}

TEST_F(EventMonitorTest, TeardownRemovesTheRegistration) {
  {
    EventMonitor running(platform::ui::EventMaskLeftMouseDown, [](Event*) {});
    running.start();
    ASSERT_EQ(Event::globalMonitorCount(), 1u);
  }
  // Nothing called stop: leaving the scope destroyed the monitor, and that alone has to bring the
  // count from 1 back to 0.
  EXPECT_EQ(Event::globalMonitorCount(), 0u);
}

TEST_F(EventMonitorTest, OnlyWatchedKindsFromOtherApplicationsArrive) {
  monitor.start();
  Driver::sendToOtherApplication(EventType::LeftMouseDown);
  Driver::sendToOtherApplication(EventType::OtherMouseDown);
  Driver::sendToOtherApplication(EventType::RightMouseUp);
  Driver::sendToOtherApplication(EventType::RightMouseDown);
  platform::ui::Window ownWindow;
  // The kind is watched, but the event carries a window of this program, so it must add no second
  // LeftMouseDown to the list.
  Event::dispatchToGlobalMonitors(Event(EventType::LeftMouseDown, {}, &ownWindow));
  EXPECT_EQ(seen, (std::vector<EventType>{EventType::LeftMouseDown, EventType::RightMouseDown}));

  monitor.stop();
  Driver::sendToOtherApplication(EventType::LeftMouseDown);
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
