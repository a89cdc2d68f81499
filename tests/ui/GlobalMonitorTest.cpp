/*
 * Checks which events reach global monitors and what a handler may do to the set of monitors while
 * an event is being delivered. The driver plays input that lands in another application, and the
 * handlers have run by the time it returns, so counts are read straight after. Tests register
 * through the fixture's add, which keeps the handles for TearDown.
 */
#include <vector>

#include "UiTestFixture.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Event.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::headless::Driver;

namespace {

constexpr EventMask LeftOrRightDown = EventMaskLeftMouseDown | EventMaskRightMouseDown;
// The two bits are 2 + 8 = 0x0A; pinning the number makes a renumbered mask fail to build.
static_assert(LeftOrRightDown == 0x0A);

// Removes every monitor it made, so that no test leaves one behind for the next.
class GlobalMonitorTest : public UiTest {
 protected:
  void TearDown() override {
    // Some of these were already removed by the test itself, which relies on a second removal
    // doing nothing.
    for (const auto& monitor : monitors) {
      Event::removeMonitor(monitor);
    }
    EXPECT_EQ(Event::globalMonitorCount(), 0u);
    UiTest::TearDown();
  }
  std::shared_ptr<platform::Object> add(EventMask mask, Event::MonitorHandler handler) {
    // Handles are returned by value, so a caller's copy stays good when a later add makes the
    // vector grow.
    monitors.push_back(Event::addGlobalMonitorForEventsMatchingMask(mask, std::move(handler)));
    return monitors.back();
  }
  std::vector<std::shared_ptr<platform::Object>> monitors;
};

// One kind of event and whether a monitor for left and right presses should hear it.
struct MaskCase {
  const char* name;
  EventType type;
  bool reaches;
};

class MonitorMaskTest : public GlobalMonitorTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MonitorMaskTest, OnlyKindsInTheMaskReachTheHandler) {
  std::vector<EventType> seen;
  add(LeftOrRightDown, [&](const Event& event) { seen.push_back(event.type()); });
  Driver::sendToOtherApplication(GetParam().type, Point{5, 500});
  EXPECT_EQ(seen.size(), GetParam().reaches ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(LeftOrRightDown, MonitorMaskTest,
                         ::testing::Values(MaskCase{"LeftDown", EventType::LeftMouseDown, true},
                                           MaskCase{"RightDown", EventType::RightMouseDown, true},
                                           MaskCase{"MiddleDown", EventType::OtherMouseDown, false},
                                           MaskCase{"LeftUp", EventType::LeftMouseUp, false},
                                           MaskCase{"RightUp", EventType::RightMouseUp, false},
                                           MaskCase{"KeyDown", EventType::KeyDown, false},
                                           MaskCase{"Moved", EventType::MouseMoved, false}),
                         [](const auto& row) { return row.param.name; });

TEST_F(GlobalMonitorTest, RemovedMonitorHearsNothingAndEventsOfOurOwnWindowsNeverCount) {
  int calls = 0;
  auto monitor = add(LeftOrRightDown, [&](const Event& event) {
    ++calls;
    // The press belongs to another application, so there is no window of ours to name and only the
    // screen position is given.
    EXPECT_EQ(event.window(), nullptr);
    EXPECT_EQ(event.locationOnScreen(), (Point{7, 8}));
  });
  EXPECT_EQ(Event::globalMonitorCount(), 1u);
  Driver::sendToOtherApplication(EventType::LeftMouseDown, Point{7, 8});
  EXPECT_EQ(calls, 1);

  Window ours;
  // Matches the mask, so it is the window pointer alone that keeps it from the handler. It goes to
  // the dispatcher directly because the driver's helper takes no window.
  Event::dispatchToGlobalMonitors(Event(EventType::LeftMouseDown, Point{}, &ours));
  EXPECT_EQ(calls, 1);

  Event::removeMonitor(monitor);
  Event::removeMonitor(monitor);  // twice is harmless
  EXPECT_EQ(Event::globalMonitorCount(), 0u);
  Driver::sendToOtherApplication(EventType::LeftMouseDown, Point{7, 8});
  EXPECT_EQ(calls, 1);
}

TEST_F(GlobalMonitorTest, HandlerMayRemoveMonitorsDuringDispatch) {
  std::vector<int> calls;
  std::shared_ptr<platform::Object> second;
  // The first handler removes itself and the second one; the third still runs, the second
  // does not, and the removed first handler's captures stay alive until it has returned.
  std::shared_ptr<platform::Object> first;
  auto token = std::make_shared<int>(1);
  // Captures the handles by reference, since first is assigned only when add returns; the handler
  // reads them later, at dispatch. The token is captured by copy, so the handler shares its
  // ownership.
  first = add(LeftOrRightDown, [&, token](const Event&) {
    calls.push_back(*token);
    Event::removeMonitor(first);
    Event::removeMonitor(second);
    // By now the handler has been removed while it runs. Were its captures destroyed at removal,
    // this would read freed memory.
    EXPECT_EQ(*token, 1);
  });
  second = add(LeftOrRightDown, [&](const Event&) { calls.push_back(2); });
  add(LeftOrRightDown, [&](const Event&) { calls.push_back(3); });
  // Leaves the handler's capture as the only owner of the number.
  token.reset();

  Driver::sendToOtherApplication(EventType::RightMouseDown);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  Driver::sendToOtherApplication(EventType::RightMouseDown);
  // The first press gave 1 and 3; the second finds only the third monitor and adds another 3.
  EXPECT_EQ(calls, (std::vector<int>{1, 3, 3}));
}

TEST_F(GlobalMonitorTest, MonitorAddedDuringDispatchHearsOnlyLaterEvents) {
  int later = 0;
  bool added = false;
  add(EventMaskLeftMouseDown, [&](const Event&) {
    // Limits the handler to one extra monitor, however many presses follow.
    if (!added) {
      added = true;
      add(EventMaskLeftMouseDown, [&](const Event&) { ++later; });
    }
  });
  Driver::sendToOtherApplication(EventType::LeftMouseDown);
  // The new monitor matches the very press being delivered, yet must not join the round in
  // progress.
  EXPECT_EQ(later, 0);
  Driver::sendToOtherApplication(EventType::LeftMouseDown);
  EXPECT_EQ(later, 1);
}

}  // namespace
