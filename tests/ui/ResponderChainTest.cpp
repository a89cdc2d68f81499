/*
 * Tests how an action named by a string finds its receiver, and how the view tree that carries it
 * is kept. With a target set, only that target is asked; without one the action climbs from the
 * sender through its superviews, the view controller and the window, and ends at the application's
 * delegate. Recorders register a handler per action name and note the sender, so a test can tell
 * who took the action. Other tests destroy a controller or a sender along the way, to check that
 * no link of the chain is followed to an object that has gone.
 */
#include <optional>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::Notification;
using platform::Object;
using platform::headless::Driver;

namespace {

// Something that takes one action by name and records who sent it.
class ActionRecorder : public Responder {
 public:
  // The handler captures this, so a recorder has to stay where it was constructed for as long as
  // it can receive actions.
  explicit ActionRecorder(const std::string& action) {
    registerAction(action, [this](Object* sender) { senders.push_back(sender); });
  }
  // Plain pointers, compared by identity only; they don't keep a sender alive.
  std::vector<Object*> senders;
};

// Being a Responder as well as a delegate is what lets it take actions at the end of the chain;
// compare PlainDelegate below.
class RecordingDelegate : public ApplicationDelegate, public ActionRecorder {
 public:
  RecordingDelegate() : ActionRecorder("togglePopover:") {}
  void applicationDidFinishLaunching(const Notification&) override {}
  void applicationWillTerminate(const Notification&) override {}
};

// A controller whose view is a root with one button inside.
class PanelController : public ViewController {
 public:
  PanelController() : ViewController(std::nullopt, nullptr) {
    registerAction("goLeft:", [this](Object* sender) { senders.push_back(sender); });
  }
  // Owned by the controller and, once the view is loaded, by the root view too, so it can outlive
  // the controller.
  std::shared_ptr<Button> button = std::make_shared<Button>(makeRect(10, 10, 20, 20));
  std::vector<Object*> senders;

 private:
  void loadView() override {
    auto root = std::make_shared<View>(makeRect(0, 0, 100, 50));
    root->addSubview(button);
    setView(root);
  }
};

using ActionTest = UiTest;

TEST_F(ActionTest, TargetTakesTheActionAndNothingElseIsAsked) {
  RecordingDelegate delegate;
  Application::shared().setDelegate(&delegate);
  ActionRecorder target("goLeft:");
  Button button;

  button.setTarget(&target);
  button.setAction("goLeft:");
  EXPECT_TRUE(button.sendAction());
  EXPECT_EQ(target.senders, std::vector<Object*>{&button});

  // A target without the action does not hand it on to the chain.
  button.setAction("togglePopover:");
  // The delegate does register this action, so its empty list shows that the chain was not tried
  // after the target failed.
  EXPECT_FALSE(button.sendAction());
  EXPECT_TRUE(delegate.senders.empty());
}

TEST_F(ActionTest, ChainRunsFromTheSenderThroughControllerAndWindowToTheDelegate) {
  RecordingDelegate delegate;
  Application::shared().setDelegate(&delegate);
  auto controller = std::make_shared<PanelController>();
  Window window(makeRect(0, 0, 100, 50));
  window.setContentView(controller->view());
  window.setVisible(true);

  // view -> superview (root) -> controller -> window
  EXPECT_EQ(controller->button->nextResponder(), controller->view().get());
  EXPECT_EQ(controller->view()->nextResponder(), controller.get());
  EXPECT_EQ(controller->nextResponder(), &window);

  controller->button->setAction("goLeft:");
  EXPECT_TRUE(Driver::click(*controller->button));
  EXPECT_EQ(controller->senders, std::vector<Object*>{controller->button.get()});

  // Nobody on the way takes it: the application's delegate does, last.
  controller->button->setAction("togglePopover:");
  EXPECT_TRUE(Driver::click(*controller->button));
  EXPECT_EQ(delegate.senders, std::vector<Object*>{controller->button.get()});

  // No object on the chain registers this name, so the search runs past the delegate and reports
  // false.
  controller->button->setAction("noSuchAction:");
  EXPECT_FALSE(controller->button->sendAction());
  controller->button->setAction("");
  EXPECT_FALSE(controller->button->sendAction());
}

TEST_F(ActionTest, StatusItemButtonReachesTheDelegateWithoutTarget) {
  RecordingDelegate delegate;
  Application::shared().setDelegate(&delegate);
  auto item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  item->setTitle("A - B ");
  item->button()->setAction("togglePopover:");

  EXPECT_TRUE(Driver::click(*item->button()));
  EXPECT_EQ(delegate.senders, std::vector<Object*>{item->button()});

  // A disabled button sends nothing.
  item->button()->setEnabled(false);
  // True tells only that the click was delivered, not that an action was sent: the delegate's
  // count stays at one.
  EXPECT_TRUE(Driver::click(*item->button()));
  EXPECT_EQ(delegate.senders.size(), 1u);
}

TEST_F(ActionTest, DelegateThatIsNoResponderEndsTheChainWithFalse) {
  struct PlainDelegate : ApplicationDelegate {
    void applicationDidFinishLaunching(const Notification&) override {}
    void applicationWillTerminate(const Notification&) override {}
  } delegate;
  Application::shared().setDelegate(&delegate);
  // With neither a target nor a sender there is no view to start from, and this delegate can't
  // take actions, so nobody is left to ask.
  EXPECT_FALSE(Application::shared().sendAction("togglePopover:", nullptr, nullptr));
}

TEST_F(ActionTest, ViewOutlivingItsControllerDoesNotReachBack) {
  RecordingDelegate delegate;
  Application::shared().setDelegate(&delegate);
  Window window(makeRect(0, 0, 100, 50));
  window.setVisible(true);
  std::shared_ptr<Button> button;
  {
    // The only owner of the controller is this scope. At its end the window still holds the root
    // view and the test holds the button, so the view's link to its controller has to end with the
    // controller.
    auto controller = std::make_shared<PanelController>();
    window.setContentView(controller->view());
    button = controller->button;
  }
  button->setAction("goLeft:");
  EXPECT_FALSE(button->sendAction());  // the controller has gone; ASan catches a reach-back
}

TEST_F(ActionTest, ActionThatEndsItsSenderIsSafe) {
  Window window(makeRect(0, 0, 100, 50));
  window.setVisible(true);
  auto root = std::make_shared<View>();
  window.setContentView(root);
  auto button = std::make_shared<Button>(makeRect(0, 0, 100, 50));
  root->addSubview(button);
  int runs = 0;
  class Remover : public Responder {
   public:
    Remover(int& runs, std::shared_ptr<Button>& button) {
      // Captures the test's own pointer by reference. Removing the button from root and resetting
      // that pointer drop both owners while the button's click is still being handled, so the
      // sending code must not depend on them to keep the button alive.
      registerAction("close:", [&runs, &button](Object*) {
        ++runs;
        button->removeFromSuperview();
        button.reset();
      });
    }
  } remover(runs, button);
  button->setTarget(&remover);
  button->setAction("close:");

  window.mouseDown(Point{50, 25});
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(root->subviews().empty());
}

TEST(ViewTreeTest, SubviewsMoveBetweenSuperviewsAndNeverFormACycle) {
  auto a = std::make_shared<View>(makeRect(10, 20, 100, 100));
  auto b = std::make_shared<View>(makeRect(5, 5, 50, 50));
  auto c = std::make_shared<View>(makeRect(1, 2, 10, 10));
  a->addSubview(b);
  b->addSubview(c);
  // Offsets add up along the superviews: 10 + 5 + 1 + 1 = 17 and 20 + 5 + 2 + 1 = 28.
  EXPECT_EQ(c->convertToWindow(Point{1, 1}), (Point{17, 28}));
  EXPECT_EQ(c->convertFromWindow(Point{17, 28}), (Point{1, 1}));
  EXPECT_EQ(a->hitTest(Point{17, 28}), c.get());
  // In window coordinates b starts at x = 15 and c at 16, so 15.5 falls in b just left of c.
  EXPECT_EQ(a->hitTest(Point{15.5, 28}), b.get());
  EXPECT_EQ(a->hitTest(Point{110, 28}), nullptr);  // the far edge belongs to the neighbour

  c->addSubview(a);  // an ancestor: refused
  b->addSubview(b);
  // Both refused calls must leave the tree as it was: a is still the top, c has no children and b
  // is still in a.
  EXPECT_TRUE(a->superview() == nullptr && c->subviews().empty() && b->superview() == a.get());

  a->addSubview(c);  // moved: out of b, into a, on top
  EXPECT_TRUE(b->subviews().empty());
  EXPECT_EQ(c->superview(), a.get());
  EXPECT_EQ(c->nextResponder(), a.get());
  EXPECT_EQ(a->subviews().back(), c);
}

}  // namespace
