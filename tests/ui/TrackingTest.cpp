#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Button.h"
#include "platform/ui/Event.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::headless::Driver;

namespace {

// A button that shows itself while the pointer is over the rectangle it had when made.
class FadingButton : public Button {
 public:
  explicit FadingButton(Rect frame) : Button(frame) {
    area = std::make_shared<TrackingArea>(
        bounds(), TrackingMouseEnteredAndExited | TrackingActiveAlways, this);
    addTrackingArea(area);
    setAlphaValue(0.0);
  }
  void mouseEntered(const Event& event) override {
    events.push_back("entered");
    EXPECT_EQ(event.type(), EventType::MouseEntered);
    setAlphaValue(1.0);
  }
  void mouseExited(const Event& event) override {
    events.push_back("exited");
    EXPECT_EQ(event.type(), EventType::MouseExited);
    setAlphaValue(0.0);
  }
  std::shared_ptr<TrackingArea> area;
  std::vector<std::string> events;
};

class TrackingTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window.setContentView(root);
    window.setVisible(true);
    root->addSubview(box);
    box->addSubview(button);
  }
  using Events = std::vector<std::string>;

  Window window{makeRect(500, 0, 200, 100)};
  std::shared_ptr<View> root = std::make_shared<View>();
  // The button sits at (40, 30) in the window: box at (30, 20), button at (10, 10) in it.
  std::shared_ptr<View> box = std::make_shared<View>(makeRect(30, 20, 100, 60));
  std::shared_ptr<FadingButton> button = std::make_shared<FadingButton>(makeRect(10, 10, 20, 20));
};

TEST_F(TrackingTest, TransparentButtonHearsEnterAndExitOverItsRectangleInWindowCoordinates) {
  EXPECT_DOUBLE_EQ(button->alphaValue(), 0.0);
  Driver::movePointer(window, Point{39, 35});  // just left of it
  EXPECT_TRUE(button->events.empty());

  Driver::movePointer(window, Point{40, 30});  // its top-left corner belongs to it
  EXPECT_EQ(button->events, Events{"entered"});
  EXPECT_DOUBLE_EQ(button->alphaValue(), 1.0);
  Driver::movePointer(window, Point{50, 40});  // moving inside says nothing new
  EXPECT_EQ(button->events, Events{"entered"});

  Driver::movePointer(window, Point{60, 40});  // its right edge belongs to the neighbour
  EXPECT_EQ(button->events, (Events{"entered", "exited"}));
  EXPECT_DOUBLE_EQ(button->alphaValue(), 0.0);

  EXPECT_TRUE(Driver::movePointerTo(*button));
  EXPECT_EQ(button->events, (Events{"entered", "exited", "entered"}));
  Driver::movePointerOut(window);
  EXPECT_EQ(button->events, (Events{"entered", "exited", "entered", "exited"}));
  Driver::movePointerOut(window);  // already out
  EXPECT_EQ(button->events.size(), 4u);
}

TEST_F(TrackingTest, RectangleStaysAsMadeWhenTheButtonGrows) {
  button->setFrame(makeRect(10, 10, 80, 20));  // now reaches x = 120 in the window
  Driver::movePointer(window, Point{90, 35});  // inside the new frame, outside the old one
  EXPECT_TRUE(button->events.empty());
  EXPECT_DOUBLE_EQ(button->alphaValue(), 0.0);

  Driver::movePointer(window, Point{45, 35});
  EXPECT_EQ(button->events, Events{"entered"});
  Driver::movePointer(window, Point{90, 35});
  EXPECT_EQ(button->events, (Events{"entered", "exited"}));
}

TEST_F(TrackingTest, HiddenViewsAndHiddenWindowsTrackNothing) {
  box->setHidden(true);
  Driver::movePointer(window, Point{45, 35});
  EXPECT_TRUE(button->events.empty());

  box->setHidden(false);
  Driver::movePointer(window, Point{45, 36});
  EXPECT_EQ(button->events, Events{"entered"});
  // Hiding the view under the pointer: it hears the pointer leave at the next move.
  box->setHidden(true);
  Driver::movePointer(window, Point{46, 36});
  EXPECT_EQ(button->events, (Events{"entered", "exited"}));
  EXPECT_DOUBLE_EQ(button->alphaValue(), 0.0);
  box->setHidden(false);
  Driver::movePointer(window, Point{45, 36});
  EXPECT_EQ(button->events, (Events{"entered", "exited", "entered"}));
  // Closing the window takes the pointer out of it.
  window.setVisible(false);
  EXPECT_EQ(button->events, (Events{"entered", "exited", "entered", "exited"}));
  Driver::movePointer(window, Point{45, 35});
  EXPECT_EQ(button->events.size(), 4u);
}

TEST_F(TrackingTest, RemovedAreaAndRemovedViewAreForgotten) {
  Driver::movePointer(window, Point{45, 35});
  ASSERT_EQ(button->events, Events{"entered"});

  button->removeTrackingArea(button->area);
  Driver::movePointer(window, Point{150, 90});
  Driver::movePointerOut(window);
  EXPECT_EQ(button->events, Events{"entered"});

  // A view taken out of the tree while the pointer is in it is not told afterwards, and a view
  // that has gone is never reached.
  auto other = std::make_shared<FadingButton>(makeRect(100, 0, 50, 50));
  root->addSubview(other);
  Driver::movePointer(window, Point{120, 10});
  ASSERT_EQ(other->events, Events{"entered"});
  other->removeFromSuperview();
  other.reset();
  Driver::movePointer(window, Point{0, 0});
  Driver::movePointerOut(window);
}

TEST_F(TrackingTest, OwnerMayChangeTheTreeWhileBeingTold) {
  // Two areas entered by one move; the first owner removes the second view.
  auto second = std::make_shared<FadingButton>(makeRect(10, 10, 20, 20));
  box->addSubview(second);
  struct Remover : Responder {
    std::shared_ptr<FadingButton>* victim = nullptr;
    void mouseEntered(const Event&) override {
      (*victim)->removeFromSuperview();
      victim->reset();
    }
  } remover;
  remover.victim = &second;
  auto area = std::make_shared<TrackingArea>(makeRect(0, 0, 200, 100),
                                             TrackingMouseEnteredAndExited, &remover);
  root->addTrackingArea(area);
  Driver::movePointer(window, Point{45, 35});
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(button->events, Events{"entered"});
}

}  // namespace
