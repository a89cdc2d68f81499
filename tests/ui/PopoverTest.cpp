/*
 * Tests a popover from its first showing to its closing, and where the headless backend puts its
 * panel. The fixture puts a one-point anchor view in a status item's button and shows the popover
 * against it, so the expected frames follow from the item's width and its place at the right end
 * of a 1920-point screen. Controller and backend push into one shared log, which lets a test check
 * the order of calls across both.
 */
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Popover.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"

using namespace platform::ui;
using platform::headless::Driver;
using platform::headless::HeadlessBackend;
using Log = std::vector<std::string>;

namespace {

// Each override logs first and then calls the base, so the headless handling still takes place and
// the log only gains an entry.
class RecordingBackend : public HeadlessBackend {
 public:
  explicit RecordingBackend(Log& log) : log_(log) {}
  void popoverWillShow(Popover& popover) override {
    log_.push_back("backend: will show");
    HeadlessBackend::popoverWillShow(popover);
  }
  void popoverDidClose(Popover& popover) override {
    log_.push_back("backend: did close");
    HeadlessBackend::popoverDidClose(popover);
  }

 private:
  Log& log_;
};

class RecordingController : public ViewController {
 public:
  explicit RecordingController(Log& log) : ViewController(std::nullopt, nullptr), log_(log) {}
  void viewDidLoad() override { log_.push_back("viewDidLoad"); }
  void viewWillAppear() override {
    log_.push_back("viewWillAppear");
    // The view is already the popover's content when it is about to appear.
    EXPECT_NE(view()->window(), nullptr);
  }
  void viewDidDisappear() override { log_.push_back("viewDidDisappear"); }

 private:
  // Runs when view() is first needed, not at construction, which is why "viewDidLoad" appears in
  // the log at the first showing.
  void loadView() override { setView(std::make_shared<View>(makeRect(0, 0, 300, 120))); }
  Log& log_;
};

class PopoverTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    installUiBackend(std::make_unique<RecordingBackend>(log));
    item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
    item->setTitle("A - B ");  // 56 points wide, at x = 1864
    item->button()->addSubview(anchor);
    popover.setContentViewController(controller);
  }
  // Declared first, so destroyed last: the controller holds a reference to it and must not outlive
  // it.
  Log log;
  std::shared_ptr<StatusItem> item;
  std::shared_ptr<View> anchor = std::make_shared<View>(makeRect(28, 21, 1, 1));
  std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>(log);
  Popover popover;
};

TEST_F(PopoverTest, ShowAndCloseDriveTheControllerAndTheBackendInOrder) {
  popover.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  EXPECT_EQ(log, (Log{"viewDidLoad", "viewWillAppear", "backend: will show"}));
  EXPECT_TRUE(popover.isShown());
  EXPECT_TRUE(popover.window().isVisible());
  EXPECT_EQ(popover.window().contentView(), controller->view());

  // Showing a shown popover only moves it.
  popover.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  // Three entries from the first showing plus one more "backend: will show"; the controller is not
  // told to appear again.
  EXPECT_EQ(log.size(), 4u);
  EXPECT_EQ(log.back(), "backend: will show");

  log.clear();
  popover.performClose(nullptr);
  EXPECT_EQ(log, (Log{"backend: did close", "viewDidDisappear"}));
  EXPECT_FALSE(popover.isShown());
  EXPECT_FALSE(popover.window().isVisible());
  popover.performClose(nullptr);  // closed already
  EXPECT_EQ(log.size(), 2u);
  EXPECT_FALSE(Driver::click(*controller->view()));  // a closed panel takes no clicks

  // The view is loaded once; every showing appears again.
  log.clear();
  popover.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  EXPECT_EQ(log, (Log{"viewWillAppear", "backend: will show"}));
  popover.performClose(nullptr);
}

// The anchor's centre is at x = 1892.5, so a centred panel would span 1742.5 to 2042.5. Ending it
// at 1920 puts its left edge at 1620.
TEST_F(PopoverTest, OpensBelowTheAnchorWithTheSizeOfTheControllersView) {
  popover.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  EXPECT_EQ(popover.anchorOnScreen(), makeRect(1864 + 28, 21, 1, 1));
  // Under the anchor, its top edge at the anchor's bottom edge (the bar's); centred it would
  // reach past the screen's right edge, so it ends there.
  EXPECT_EQ(popover.window().frame(), makeRect(1920 - 300, 22, 300, 120));
  EXPECT_EQ(popover.positioningView(), anchor.get());
  EXPECT_EQ(popover.preferredEdge(), RectEdge::MinY);

  // A click on the panel reaches its views through the placed window.
  EXPECT_TRUE(Driver::click(*controller->view()));
  popover.performClose(nullptr);
}

TEST_F(PopoverTest, PlacementKeepsThePanelOnScreen) {
  const Rect screen = makeRect(0, 0, 1920, 1080);
  const Size size{300, 120};
  struct Case {
    Rect anchor;
    RectEdge edge;
    Rect expected;
  };
  for (const Case& c : {
           // Y grows downwards, so MinY opens below the anchor and MaxY above it: 500 - 120 = 380.
           // The other axis is centred on the anchor: 950 - 150 = 800, or 505 - 60 = 445 for the
           // side edges. The result is then pushed back inside the screen. In the last row the
           // panel would start at 1080, so it moves up to 960 and covers the anchor instead of
           // flipping to its other side, which would give 955.
           Case{makeRect(1915, 21, 1, 1), RectEdge::MinY, makeRect(1620, 22, 300, 120)},
           Case{makeRect(2, 21, 1, 1), RectEdge::MinY, makeRect(0, 22, 300, 120)},
           Case{makeRect(900, 500, 100, 10), RectEdge::MaxY, makeRect(800, 380, 300, 120)},
           Case{makeRect(900, 500, 100, 10), RectEdge::MinX, makeRect(600, 445, 300, 120)},
           Case{makeRect(900, 500, 100, 10), RectEdge::MaxX, makeRect(1000, 445, 300, 120)},
           Case{makeRect(900, 1075, 10, 5), RectEdge::MinY, makeRect(755, 960, 300, 120)},
       }) {
    EXPECT_EQ(HeadlessBackend::placePopover(c.anchor, c.edge, size, screen), c.expected)
        << "anchor x " << c.anchor.minX() << " edge " << static_cast<int>(c.edge);
  }
}

TEST_F(PopoverTest, WithoutControllerItOpensEmpty) {
  Popover empty;
  empty.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  EXPECT_TRUE(empty.isShown());
  EXPECT_EQ(empty.window().contentView(), nullptr);
  empty.performClose(nullptr);
  EXPECT_FALSE(empty.isShown());
}

TEST_F(PopoverTest, AnchorThatHasGoneIsNotReached) {
  popover.showRelativeToRect(anchor->bounds(), anchor.get(), RectEdge::MinY);
  popover.performClose(nullptr);
  anchor->removeFromSuperview();
  // The superview's reference went in the line before, so this drops the last one. The popover
  // must not keep the anchor alive by itself.
  anchor.reset();
  EXPECT_EQ(popover.positioningView(), nullptr);
  // What remains is the rectangle given when showing, the anchor's bounds, with no window offset
  // added.
  EXPECT_EQ(popover.anchorOnScreen(), makeRect(0, 0, 1, 1));
}

}  // namespace
