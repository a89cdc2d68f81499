// The hover button: transparent until the pointer is inside the bounds it had when made.

#include <memory>

#include "ProgramTest.h"
#include "panel/CustomButton.h"
#include "platform/ui/Window.h"

using platform::headless::Driver;
using platform::ui::makeRect;

namespace {

// Puts a hover button in a window and moves a simulated pointer to see its opacity switch between
// 0 and 1. The button spans x 10 to 50 and y 10 to 30, and pointer positions are in window
// coordinates.
class HoverButtonTest : public ProgramTest {
 protected:
  HoverButtonTest() {
    window.setContentView(std::make_shared<platform::ui::View>());
    window.contentView()->addSubview(button);
    window.setVisible(true);
  }
  void pointerAt(double x, double y) { Driver::movePointer(window, {x, y}); }

  platform::ui::Window window{makeRect(0, 0, 200, 100)};
  const std::shared_ptr<CustomButton> button =
      std::make_shared<CustomButton>(makeRect(10, 10, 40, 20));
};

TEST_F(HoverButtonTest, IsTransparentAndTracksItsBoundsFromTheStart) {
  EXPECT_EQ(button->alphaValue(), 0.0);
  ASSERT_NE(button->trackingArea(), nullptr);
  // The area is in the button's own coordinates, so it starts at 0, 0 although the frame starts at
  // 10, 10.
  EXPECT_EQ(button->trackingArea()->rect(), makeRect(0, 0, 40, 20));
  EXPECT_EQ(button->trackingArea()->options(), 0x81u);
  EXPECT_EQ(button->trackingArea()->owner(), button.get());
  ASSERT_EQ(button->trackingAreas().size(), 1u);
  EXPECT_EQ(button->trackingAreas()[0], button->trackingArea());
}

TEST_F(HoverButtonTest, OpaqueExactlyWhileThePointerIsInside) {
  pointerAt(20, 15);
  EXPECT_EQ(button->alphaValue(), 1.0);
  pointerAt(100, 50);
  EXPECT_EQ(button->alphaValue(), 0.0);
  // One unit short of the far corner at 50, 30, so still inside.
  pointerAt(49, 29);
  EXPECT_EQ(button->alphaValue(), 1.0);
  Driver::movePointerOut(window);
  EXPECT_EQ(button->alphaValue(), 0.0);
}

TEST_F(HoverButtonTest, AfterGrowingTheNewPartDoesNotCount) {
  button->setFrame(makeRect(10, 10, 120, 20));
  // x 100 is 90 into the button: within the new width of 120 but past the 40 it had when made.
  pointerAt(100, 15);
  EXPECT_EQ(button->alphaValue(), 0.0);
  pointerAt(30, 15);
  EXPECT_EQ(button->alphaValue(), 1.0);
  pointerAt(100, 15);
  EXPECT_EQ(button->alphaValue(), 0.0);
}

}  // namespace
