/*
 * Checks who may change a slider's value: code sets it silently, the user's input sets it and
 * sends the action, and a drag in progress holds off code. The fixture puts the slider in a
 * visible window and aims its action at a recorder, which reads the value back on each call. A
 * last test covers a label's text and colour.
 */
#include <vector>

#include "UiTestFixture.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::Object;
using platform::headless::Driver;

namespace {

class ValueRecorder : public Responder {
 public:
  explicit ValueRecorder(const Slider* slider) {
    // Reads the slider itself and not the sender, so a recorded value proves that the slider was
    // updated before it sent the action.
    registerAction("positionSliderAction:",
                   [this, slider](Object*) { values.push_back(slider->doubleValue()); });
  }
  std::vector<double> values;
};

class SliderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    slider->setTarget(&recorder);
    slider->setAction("positionSliderAction:");
    window.setContentView(root);
    root->addSubview(slider);
    window.setVisible(true);
  }
  Window window{makeRect(0, 0, 300, 100)};
  std::shared_ptr<View> root = std::make_shared<View>();
  std::shared_ptr<Slider> slider = std::make_shared<Slider>(makeRect(50, 40, 200, 20));
  // Must stay below slider: members are initialised in order of declaration, and this one takes
  // its pointer.
  ValueRecorder recorder{slider.get()};
};

TEST_F(SliderTest, ValuesSetFromCodeNeverSendTheAction) {
  for (double value : {37.0, 0.0, 100.0, 250.0, -3.0}) {
    slider->setDoubleValue(value);
  }
  EXPECT_TRUE(recorder.values.empty());
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 0.0);  // -3 clamped into 0...100
  slider->setDoubleValue(250.0);
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 100.0);
}

TEST_F(SliderTest, UserChangesSendTheActionWithTheNewValue) {
  slider->userSetValue(37.0);
  slider->userSetValue(140.0);
  // 140 is clamped to 100 before the action goes out.
  EXPECT_EQ(recorder.values, (std::vector<double>{37.0, 100.0}));

  // A press on the track: the left edge is 0, the right edge 100.
  window.mouseDown(Point{50 + 50, 50});
  window.mouseDown(Point{50, 50});
  // The slider spans x from 50 to 250, so a press at 100 gives (100 - 50) / 200 * 100 = 25.
  EXPECT_EQ(recorder.values, (std::vector<double>{37.0, 100.0, 25.0, 0.0}));
  EXPECT_TRUE(Driver::click(*slider));
  EXPECT_DOUBLE_EQ(recorder.values.back(), 50.0);
}

TEST_F(SliderTest, RefreshDuringADragDoesNotPullTheKnobBack) {
  slider->setDoubleValue(10.0);
  slider->beginTracking();
  slider->userSetValue(60.0);
  slider->setDoubleValue(11.0);  // the panel's refresh, mid-drag
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 60.0);
  slider->endTracking();
  // The refused 11 is dropped, not saved up and applied when the drag ends.
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 60.0);
  slider->setDoubleValue(61.0);
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 61.0);
  EXPECT_EQ(recorder.values, (std::vector<double>{60.0}));
}

TEST_F(SliderTest, DisabledSliderIgnoresPresses) {
  slider->setEnabled(false);
  // On an enabled slider this same point would give 25.
  window.mouseDown(Point{100, 50});
  EXPECT_TRUE(recorder.values.empty());
  EXPECT_DOUBLE_EQ(slider->doubleValue(), 0.0);
}

TEST(TextFieldTest, TextAndColourAreKeptAsGiven) {
  TextField label;
  label.setStringValue("<b>Artist</b>");  // plain text: kept, never interpreted
  EXPECT_EQ(label.stringValue(), "<b>Artist</b>");
  label.setTextColor(Color::gray());
  EXPECT_EQ(label.textColor(), Color::gray());
  label.setTextColor(std::nullopt);
  EXPECT_EQ(label.textColor(), std::nullopt);
}

}  // namespace
