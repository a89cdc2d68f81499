/*
 * Feeds small text descriptions of an interface to the loader and checks the view tree, its links
 * to a controller and the messages on standard error. Asking a controller for its view reads the
 * named .ui file from a temporary resource directory, while loadFromString takes the text
 * directly, plus a name for messages. Two grades of trouble are kept apart: an unknown outlet,
 * action or image is reported and the rest still built, but malformed text gives no tree and
 * connects nothing. Capturing of standard error must start before the call that loads.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "UiTestFixture.h"
#include "platform/Resources.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform::ui;
using platform::Object;
using platform::headless::Driver;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

namespace {

// A custom class for the loader to create by name. It sets its alpha after Button has read the
// coder, and the value 0.0 lets a test see that this constructor ran.
class HoverButton : public Button {
 public:
  explicit HoverButton(const Coder& coder) : Button(coder) { setAlphaValue(0.0); }
};

// The outlets and actions of a small now-playing panel.
class PanelController : public ViewController {
 public:
  // The name is given without its extension: "Panel" stands for Panel.ui. Tests that pass text to
  // loadFromString leave it out.
  explicit PanelController(std::optional<std::string> nib = std::nullopt)
      : ViewController(std::move(nib), nullptr) {
    // The pointers are already null here, because member initialisers run before the constructor's
    // body. A file refers to them by these names, and a successful load fills them.
    registerOutlet("artistLabel", artistLabel);
    registerOutlet("positionSlider", positionSlider);
    registerOutlet("artworkImageView", artworkImageView);
    registerOutlet("playerStateButton", playerStateButton);
    for (const char* action : {"togglePlay:", "positionSliderAction:"}) {
      // Copying the pointer is enough, as it refers to a string literal that outlives the loop and
      // the controller.
      registerAction(action, [this, action](Object*) { actions.emplace_back(action); });
    }
  }
  // Notes whether the label was connected at this moment; looking after the load could not tell
  // the order.
  void viewDidLoad() override { outletsAtLoad = artistLabel != nullptr; }

  TextField* artistLabel = nullptr;
  Slider* positionSlider = nullptr;
  ImageView* artworkImageView = nullptr;
  Button* playerStateButton = nullptr;
  std::vector<std::string> actions;
  bool outletsAtLoad = false;
};

// A raw string, so the backslashes reach the loader's own escape handling. It mixes whole-line and
// trailing comments, spaces inside a quoted frame, and nesting by parent id. Controls that name no
// parent go under the root, the first control in the text.
const char* const PanelText = R"(# a panel
view frame="0,0,300,120" id=root
imageview id=art frame="10,10,100,100" image=Cover outlet=artworkImageView
label frame="120, 10, 170, 20" text="Artist \"quoted\" \\ done" color=gray size=14 bold=true align=center outlet=artistLabel
view id=controls frame="120,60,170,60"
slider parent=controls frame="0,0,170,20" min=0 max=100 value=25 outlet=positionSlider action=positionSliderAction:
button parent=controls id=play frame="70,30,30,24" class=HoverButton title="▶︎" action=togglePlay: outlet=playerStateButton   # hover
)";

class InterfaceLoaderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Runs before each test, so registering the same name again has to be accepted.
    InterfaceLoader::registerClass(
        "HoverButton", [](const Coder& coder) { return std::make_shared<HoverButton>(coder); });
    directory =
        std::filesystem::temp_directory_path() /
        ("melobar-ui-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A parameterised test's name contains a slash, which makes this path two levels deep;
    // creating a single directory would fail for those tests.
    std::filesystem::create_directories(directory);
    // Overwriting lets a run succeed when an earlier one left its copy behind. The panel asks for
    // "Cover" without the extension, so the lookup by bare name is tested too.
    std::filesystem::copy_file(MELOBAR_TEST_IMAGE, directory / "Cover.png",
                               std::filesystem::copy_options::overwrite_existing);
    platform::setResourceDirectory(directory);
  }
  void TearDown() override {
    // The resource directory is a process-wide setting, so it is reset before the directory it
    // points to is deleted.
    platform::setResourceDirectory({});
    std::filesystem::remove_all(directory);
    UiTest::TearDown();
  }
  void writeResource(const std::string& name, const std::string& text) {
    // Binary mode keeps the line ends as written on every platform. The temporary stream closes at
    // the end of the statement, so the text is on disk before the loader opens it.
    std::ofstream(directory / name, std::ios::binary) << text;
  }
  std::filesystem::path directory;
};

TEST_F(InterfaceLoaderTest, GoodFileBuildsTheTreeAndConnectsOutletsAndActions) {
  writeResource("Panel.ui", PanelText);
  PanelController controller("Panel");
  // Creating the controller loads nothing yet; the call to view() does, so the capture can start
  // here.
  CaptureStderr();
  const auto& root = controller.view();
  // A good file must load without a word.
  EXPECT_EQ(GetCapturedStderr(), "");

  EXPECT_EQ(root->identifier(), "root");
  EXPECT_EQ(root->frame(), makeRect(0, 0, 300, 120));
  // The picture, the label and the "controls" view; the slider and the button are children of
  // "controls" and don't count here.
  ASSERT_EQ(root->subviews().size(), 3u);
  EXPECT_TRUE(controller.outletsAtLoad);  // connected before viewDidLoad

  ASSERT_NE(controller.artistLabel, nullptr);
  EXPECT_EQ(controller.artistLabel->frame(), makeRect(120, 10, 170, 20));
  EXPECT_EQ(controller.artistLabel->stringValue(), "Artist \"quoted\" \\ done");
  EXPECT_EQ(controller.artistLabel->textColor(), Color::gray());
  EXPECT_DOUBLE_EQ(controller.artistLabel->fontSize(), 14.0);
  EXPECT_TRUE(controller.artistLabel->isBold());
  EXPECT_EQ(controller.artistLabel->alignment(), TextAlignment::Center);

  ASSERT_NE(controller.artworkImageView, nullptr);
  ASSERT_NE(controller.artworkImageView->image(), nullptr);
  EXPECT_GT(controller.artworkImageView->image()->width(), 0);

  ASSERT_NE(controller.positionSlider, nullptr);
  EXPECT_DOUBLE_EQ(controller.positionSlider->doubleValue(), 25.0);
  View* controls = Driver::findView(*root, "controls");
  ASSERT_NE(controls, nullptr);
  EXPECT_EQ(controller.positionSlider->superview(), controls);

  // The registered class, nested, with its action bound to the controller.
  View* play = Driver::findView(*root, "play");
  // A plain Button would fail this cast, so it shows that class=HoverButton chose the registered
  // factory.
  ASSERT_NE(dynamic_cast<HoverButton*>(play), nullptr);
  EXPECT_EQ(play, controller.playerStateButton);
  EXPECT_DOUBLE_EQ(play->alphaValue(), 0.0);
  EXPECT_EQ(controller.playerStateButton->title(), "▶︎");
  // The file names only the action; the loader itself makes the controller its target.
  EXPECT_EQ(controller.playerStateButton->target(), &controller);

  Window window(makeRect(0, 0, 300, 120));
  window.setContentView(root);
  window.setVisible(true);
  // The button has an alpha of 0 here, which doesn't keep it from taking a click.
  EXPECT_TRUE(Driver::click(*play));
  EXPECT_TRUE(Driver::click(*controller.positionSlider));
  EXPECT_EQ(controller.actions, (std::vector<std::string>{"togglePlay:", "positionSliderAction:"}));
}

TEST_F(InterfaceLoaderTest, UnknownOutletsActionsAndImagesAreReportedAndLeftOut) {
  PanelController controller;
  CaptureStderr();
  auto root = InterfaceLoader::loadFromString(
      "view frame=\"0,0,100,100\"\n"
      "label outlet=fooLabel\n"
      "\n"
      "button outlet=artistLabel action=skip: title=x\n"
      "imageview image=NoSuchImage outlet=artworkImageView\n",
      controller, "ViewController.ui");
  const std::string errors = GetCapturedStderr();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->subviews().size(), 3u);
  // Several messages share one capture, so each is searched for and their order is left open.
  EXPECT_NE(errors.find("ViewController.ui:2: unknown outlet \"fooLabel\" (left unconnected)\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("ViewController.ui:4: unknown action \"skip:\" (left unconnected)\n"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("ViewController.ui:5: no image named \"NoSuchImage\""), std::string::npos)
      << errors;
  // A button is not a label: the outlet stays empty, and the mismatch is said with its line.
  EXPECT_NE(errors.find("ViewController.ui:4: outlet \"artistLabel\" can't hold this kind of "
                        "control (left unconnected)\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(controller.artistLabel, nullptr);
  auto* button = dynamic_cast<Button*>(root->subviews()[1].get());
  ASSERT_NE(button, nullptr);
  // An unknown action leaves both name and target unset, so the button isn't left half connected.
  EXPECT_EQ(button->action(), "");
  EXPECT_EQ(button->target(), nullptr);
  // The faults are independent: the picture is missing, but the outlet of its view is still
  // connected.
  ASSERT_NE(controller.artworkImageView, nullptr);
  EXPECT_EQ(controller.artworkImageView->image(), nullptr);
}

// One malformed text and the single message it must cause.
struct BadFile {
  const char* name;
  const char* text;
  const char* message;  // the whole line on standard error
};

// Built on the loader fixture because the row ClassOfAnotherKind needs HoverButton registered;
// otherwise it would get the message for an unknown class.
class MalformedInterfaceTest : public InterfaceLoaderTest,
                               public ::testing::WithParamInterface<BadFile> {};

TEST_P(MalformedInterfaceTest, FailsWithFileAndLine) {
  PanelController controller;
  CaptureStderr();
  auto root = InterfaceLoader::loadFromString(GetParam().text, controller, "Panel.ui");
  // Comparing the whole output, not searching it, also proves that the loader says nothing beyond
  // this one line.
  EXPECT_EQ(GetCapturedStderr(), std::string(GetParam().message) + "\n");
  // Several rows put outlet=artistLabel ahead of the faulty part, so connecting outlets while
  // still reading would show up in the check below.
  EXPECT_EQ(root, nullptr);
  // Nothing of a failed tree is connected.
  EXPECT_EQ(controller.artistLabel, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MalformedInterfaceTest,
    ::testing::Values(
        BadFile{"UnknownKind", "view\nbuton title=x\n",
                "Panel.ui:2: unknown kind \"buton\" (view, button, label, slider, imageview)"},
        BadFile{"UnknownClass", "view\nbutton class=Fancy\n",
                "Panel.ui:2: unknown class \"Fancy\""},
        BadFile{"ClassOfAnotherKind", "view\nslider class=HoverButton\n",
                "Panel.ui:2: class \"HoverButton\" is no slider"},
        BadFile{"UnknownKey", "view\nlabel outlet=artistLabel colour=gray\n",
                "Panel.ui:2: unknown attribute \"colour\" for a label"},
        BadFile{"ActionOnAView", "view action=go:\n",
                "Panel.ui:1: unknown attribute \"action\" for a view"},
        BadFile{"NotKeyValue", "view\nlabel outlet=artistLabel text\n",
                "Panel.ui:2: expected key=value"},
        BadFile{"Unterminated", "view\nlabel outlet=artistLabel text=\"Artist\n",
                "Panel.ui:2: unterminated quoted value"},
        BadFile{"BadEscape", "view\nlabel text=\"a\\qb\"\n",
                "Panel.ui:2: unknown escape \\q in a quoted value"},
        BadFile{"QuoteInBareValue", "view\nlabel text=a\"b\n",
                "Panel.ui:2: a quote inside an unquoted value"},
        BadFile{"TwiceTheKey", "view\nlabel text=a text=b\n",
                "Panel.ui:2: attribute \"text\" given twice"},
        BadFile{"ShortFrame", "view frame=\"0,0,10\"\n",
                "Panel.ui:1: attribute frame=\"0,0,10\" is not a frame \"x,y,width,height\""},
        BadFile{"NegativeSize", "view frame=\"0,0,-10,10\"\n",
                "Panel.ui:1: attribute frame=\"0,0,-10,10\" is not a frame \"x,y,width,height\""},
        BadFile{"InfiniteFrame", "view frame=\"0,0,inf,10\"\n",
                "Panel.ui:1: attribute frame=\"0,0,inf,10\" is not a frame \"x,y,width,height\""},
        BadFile{"AlphaOutOfRange", "view alpha=2\n",
                "Panel.ui:1: attribute alpha=\"2\" is not between 0 and 1"},
        BadFile{"BadFlag", "view hidden=maybe\n",
                "Panel.ui:1: attribute hidden=\"maybe\" is not true or false"},
        BadFile{"BadColour", "view\nlabel color=teal\n",
                "Panel.ui:2: attribute color=\"teal\" is not a colour (gray, black, white)"},
        BadFile{"InvertedSlider", "view\nslider min=10 max=5\n",
                "Panel.ui:2: a slider's min must be below its max"},
        BadFile{"BadActionName", "view\nbutton action=\"go left\"\n",
                "Panel.ui:2: attribute action=\"go left\" is not a message name"},
        BadFile{"ImageOutsideTheResources", "view\nimageview image=../../etc/passwd\n",
                "Panel.ui:2: attribute image=\"../../etc/passwd\" is not a resource name"},
        BadFile{"UnknownParent", "view\nlabel parent=box\n",
                "Panel.ui:2: parent \"box\" is not the id of an earlier control"},
        BadFile{"RootWithParent", "view id=a parent=a\n",
                "Panel.ui:1: the root control can't have a parent"},
        BadFile{"IdTwice", "view id=a\nlabel id=a\n", "Panel.ui:2: id \"a\" given twice"},
        BadFile{"Empty", "# nothing\n\n", "Panel.ui:0: no controls"}),
    [](const auto& row) { return row.param.name; });

TEST_F(InterfaceLoaderTest, NestingTooDeepIsRefused) {
  std::string text = "view id=v0\n";
  for (int i = 1; i <= 40; ++i) {
    // Each view hangs under the one before it, and view number i stands on line i + 1.
    text += "view id=v" + std::to_string(i) + " parent=v" + std::to_string(i - 1) + "\n";
  }
  PanelController controller;
  CaptureStderr();
  EXPECT_EQ(InterfaceLoader::loadFromString(text, controller, "Deep.ui"), nullptr);
  EXPECT_EQ(GetCapturedStderr(), "Deep.ui:34: controls nested too deeply\n");
}

// A missing file and a malformed one end alike for the controller: view() still returns a view,
// only without children, so callers need no null check.
TEST_F(InterfaceLoaderTest, MissingOrBrokenFileGivesAnEmptyViewAndAMessage) {
  PanelController missing("NoSuchPanel");
  CaptureStderr();
  const auto& view = missing.view();
  const std::string errors = GetCapturedStderr();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->subviews().empty());
  // Only this part of the message is fixed; whatever surrounds it may vary.
  EXPECT_NE(errors.find("interface \"NoSuchPanel.ui\" not found"), std::string::npos) << errors;

  writeResource("Broken.ui", "view\nbuton\n");
  PanelController broken("Broken");
  CaptureStderr();
  EXPECT_TRUE(broken.view()->subviews().empty());
  // The message carries the file's full name, although the controller was given only "Broken".
  EXPECT_EQ(GetCapturedStderr(),
            "Broken.ui:2: unknown kind \"buton\" (view, button, label, slider, imageview)\n");
  EXPECT_EQ(broken.view()->nextResponder(), &broken);
}

}  // namespace
