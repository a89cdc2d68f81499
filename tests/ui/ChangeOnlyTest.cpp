// Every control tells its peer only of a real change: a refresh that sets the values already
// shown costs the backend nothing.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "UiTestFixture.h"
#include "platform/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TextField.h"

using namespace platform::ui;

namespace {

// Counts reports by kind. The view takes ownership of its peer, so the counts sit in a map held by
// reference, where the test can still read them.
class ChangeRecorder final : public ViewPeer {
 public:
  explicit ChangeRecorder(std::map<ViewChange, int>& changes) : changes_(changes) {}
  void viewChanged(View&, ViewChange change) override { ++changes_[change]; }

 private:
  std::map<ViewChange, int>& changes_;
};

// One pixel of four bytes, the smallest picture that can be told from no picture.
std::shared_ptr<platform::Image> picture() {
  return std::make_shared<platform::Image>(1, 1, platform::Bytes{1, 2, 3, 255});
}

// One row of the table: how to make a control, how to set one of its values, and the single kind
// of change that setter may report.
struct Setter {
  const char* name;
  // A factory, not a ready view, so a run starts from a new control with its initial values and no
  // earlier peer.
  std::function<std::shared_ptr<View>()> make;
  // Sets a value on the view: `round` 0 and 1 set the same value, 2 another one.
  std::function<void(View&, int round)> set;
  ViewChange change;
};

// The fixture and the parameter interface are joined by hand, because UiTest already brings the
// test base class.
class ChangeOnlyTest : public UiTest, public ::testing::WithParamInterface<Setter> {};

// Rounds 0, 1 and 2 set a value, the same value and another one. If the first is reported, the
// count goes 1, 1, 2; if the control already had that value, it goes 0, 0, 1.
TEST_P(ChangeOnlyTest, TheSameValueAgainReachesNoPeerAnotherOneDoesOnce) {
  const Setter& row = GetParam();
  std::shared_ptr<View> view = row.make();
  std::map<ViewChange, int> changes;
  view->setPeer(std::make_unique<ChangeRecorder>(changes));
  row.set(*view, 0);
  // Reading through operator[] adds a zero entry when nothing was reported, so this works for a
  // first value equal to the initial one.
  const int first = changes[row.change];
  EXPECT_LE(first, 1);
  row.set(*view, 1);
  EXPECT_EQ(changes[row.change], first) << "the same value again was passed on";
  row.set(*view, 2);
  EXPECT_EQ(changes[row.change], first + 1) << "a new value was not passed on";
  // The reads above add no key but row.change, so a second key can only come from the peer being
  // told of some other kind.
  EXPECT_EQ(changes.size(), 1u) << "other kinds of change were reported";
}

// Shared by the image rows, so rounds 0 and 1 pass the same pointer and not two equal pictures.
const std::shared_ptr<platform::Image> kPicture = picture();

INSTANTIATE_TEST_SUITE_P(
    Setters, ChangeOnlyTest,
    ::testing::Values(
        Setter{"Text", [] { return std::make_shared<TextField>(); },
               [](View& v, int round) {
                 static_cast<TextField&>(v).setStringValue(round < 2 ? "Harbour" : "Lights");
               },
               ViewChange::Content},
        Setter{"TextColour", [] { return std::make_shared<TextField>(); },
               [](View& v, int round) {
                 // Going from a colour to no colour must count as a change, so the optional's
                 // empty state takes part in the comparison.
                 static_cast<TextField&>(v).setTextColor(round < 2 ? std::optional(Color::gray())
                                                                   : std::nullopt);
               },
               ViewChange::Content},
        Setter{"ButtonTitle", [] { return std::make_shared<Button>(); },
               [](View& v, int round) {
                 // Both titles use characters outside ASCII, so the comparison is tried on
                 // multi-byte text.
                 static_cast<Button&>(v).setTitle(round < 2 ? "\u25B6\uFE0E"
                                                            : "\U0001F062\U0001F062");
               },
               ViewChange::Content},
        Setter{"ButtonImage", [] { return std::make_shared<Button>(); },
               [](View& v, int round) {
                 static_cast<Button&>(v).setImage(round < 2 ? kPicture : nullptr);
               },
               ViewChange::Content},
        Setter{"Picture", [] { return std::make_shared<ImageView>(); },
               [](View& v, int round) {
                 static_cast<ImageView&>(v).setImage(round < 2 ? kPicture : nullptr);
               },
               ViewChange::Content},
        Setter{"SliderValue", [] { return std::make_shared<Slider>(); },
               [](View& v, int round) {
                 static_cast<Slider&>(v).setDoubleValue(round < 2 ? 37.0 : 38.0);
               },
               ViewChange::Content},
        Setter{"Enabled", [] { return std::make_shared<Button>(); },
               [](View& v, int round) { static_cast<Button&>(v).setEnabled(round == 2); },
               ViewChange::Content},
        Setter{"AccessibilityLabel", [] { return std::make_shared<Button>(); },
               [](View& v, int round) { v.setAccessibilityLabel(round < 2 ? "Play" : "Pause"); },
               ViewChange::Content},
        Setter{"Frame", [] { return std::make_shared<View>(); },
               [](View& v, int round) { v.setFrame(makeRect(0, 0, round < 2 ? 10 : 20, 10)); },
               ViewChange::Frame},
        Setter{"Alpha", [] { return std::make_shared<View>(); },
               [](View& v, int round) { v.setAlphaValue(round < 2 ? 0.0 : 1.0); },
               ViewChange::Alpha},
        Setter{"Hidden", [] { return std::make_shared<View>(); },
               [](View& v, int round) { v.setHidden(round < 2); }, ViewChange::Hidden}),
    [](const ::testing::TestParamInfo<Setter>& row) { return std::string(row.param.name); });

// Setting a title can reach two peers, the button's for its content and the window's for its place
// or size, so both are recorded. The first title sets the baseline that the repeats are measured
// against.
TEST_F(UiTest, TheStatusItemIsToldOfItsTitleOnlyWhenItChanges) {
  auto item = StatusBar::system().statusItemWithLength(-1.0);
  std::map<ViewChange, int> buttonChanges;
  std::map<ViewChange, int> windowChanges;
  item->button()->setPeer(std::make_unique<ChangeRecorder>(buttonChanges));
  item->window().setPeer(std::make_unique<ChangeRecorder>(windowChanges));
  item->setTitle("Nora Vale - Harbour Lights ");
  // Copies, because the recorders go on writing to the original maps.
  const auto buttonAfter = buttonChanges;
  const auto windowAfter = windowChanges;
  for (int tick = 0; tick < 5; ++tick) {
    item->setTitle("Nora Vale - Harbour Lights ");
    // The button has been given no image, so setting null again is a repeat too.
    item->button()->setImage(nullptr);
  }
  EXPECT_EQ(buttonChanges, buttonAfter);
  EXPECT_EQ(windowChanges, windowAfter) << "the same title moved or resized the item";
  item->setTitle("Nora Vale - Tidewater ");
  // at() throws if the first title never reported a Content change, so this line checks the
  // baseline as well. How the window reacts to the new title is left open.
  EXPECT_EQ(buttonChanges[ViewChange::Content], buttonAfter.at(ViewChange::Content) + 1);
  // The status bar is shared by the whole process; the item is taken out so that later tests don't
  // find it.
  StatusBar::system().removeStatusItem(item);
}

}  // namespace
