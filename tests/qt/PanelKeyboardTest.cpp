// The program's own panel (its interface "ViewController" and its controller) on the desktop
// backend under a virtual X display: what assistive technology reads of its controls, the
// keyboard driven with xdotool, and how its play and pause signs are drawn.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QGraphicsEffect>
#include <QPushButton>
#include <memory>
#include <string>

#include "Audrix/InternalNotification.h"
#include "DesktopSession.h"
#include "RecordingScriptService.h"
#include "ScopedScriptService.h"
#include "Watchdog.h"
#include "panel/ButtonWidget.h"
#include "panel/LabelWidget.h"
#include "panel/PanelWindow.h"
#include "panel/ViewController.h"
#include "panel/WidgetPeers.h"
#include "platform/NotificationCenter.h"
#include "platform/headless/Driver.h"
#include "platform/ui/Popover.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::QtUiBackend;

// Drives the real panel through a popover while a recording script service stands in for the
// player. Each test sets the player's answers, has the panel read them again where needed, sends
// real key presses, and then looks at the commands recorded, the accessible names or the pixels
// drawn. Key presses and redraws arrive through the event loop, so the checks pump it until the
// expected state shows. The pixel helpers further down render a single widget and find the box its
// glyphs fill.
class PanelKeyboardTest : public ::testing::Test {
 protected:
  // The answers have to be in place before the popover opens, since the panel fills its controls
  // from them. The waits come last because xdotool is given no window and types into whichever one
  // has the keyboard.
  void SetUp() override {
    ASSERT_TRUE(session_.display().ready());
    player_->answerText("get player state", "kPSP");
    player_->answerText("get artist of current track", "Nora Vale");
    player_->answerText("get name of current track", "Harbour Lights");
    // The position is in seconds but the duration in milliseconds: 50 of 200 seconds puts the
    // slider at 25 %.
    player_->answerText("get player position", "50");
    player_->answerText("get duration of current track", "200000");  // milliseconds
    popover_->setContentViewController(controller_);
    popover_->showRelativeToRect(platform::ui::makeRect(600, 0, 20, 22), nullptr,
                                 platform::ui::RectEdge::MinY);
    // The panel can still be null on the first rounds, so it is tested before it is asked whether
    // it is visible.
    ASSERT_TRUE(pumpUntil([this] { return panel() && panel()->isVisible(); }));
    ASSERT_TRUE(pumpUntil([this] { return QApplication::activeWindow() == panel(); }))
        << "the panel didn't take the keyboard";
  }
  // Runs after a failed SetUp too, and after the Escape test, where the popover is already closed.
  void TearDown() override { popover_->performClose(nullptr); }

  platform::qt::PanelWindow* panel() { return QtUiBackend::panelOf(*popover_); }
  // Finds the view by its id in the controller's tree, then the Qt widget that stands for it; null
  // when no view has that id.
  QWidget* widget(const std::string& id) {
    auto* view = platform::headless::Driver::findView(*controller_->view(), id);
    return view ? platform::qt::widgetOf(*view) : nullptr;
  }
  // Gives the id of the control with the keyboard, "panel" when the window itself has it, and
  // "elsewhere" for the rest. The left time is listed although Tab should skip it, so that a wrong
  // stop there is reported by name.
  std::string focused() {
    for (const char* id :
         {"position", "rightTime", "previous", "playPause", "next", "quit", "leftTime"}) {
      if (QWidget* w = widget(id); w && w->hasFocus()) {
        return id;
      }
    }
    return QApplication::focusWidget() == panel() ? "panel" : "elsewhere";
  }
  // Several keys parted by spaces are pressed in that order, as in "Tab Tab". Modifiers still held
  // down are lifted first, so they can't alter the key.
  bool key(const std::string& keys) { return xdotool("key --clearmodifiers " + keys); }
  // Matches the start of a command only, so "set player position to 52" also accepts a longer
  // number such as 52.0. The record is not emptied between checks, but each test has its own
  // player.
  bool sent(const std::string& command) {
    for (const auto& done : player_->playerCommands()) {
      if (done.rfind(command, 0) == 0) {
        return true;
      }
    }
    return false;
  }
  // A new answer from the player reaches the controls once this notification makes the controller
  // ask again; the short pump lets the change arrive before a test looks.
  void refresh() {
    platform::NotificationCenter::defaultCenter().post(InternalNotification::key(), nullptr);
    pumpFor(30ms);
  }

  // Declared first, so the time limit covers the making and the destruction of the members below
  // it.
  Watchdog watchdog_{60s, "the panel under Xvfb"};
  DesktopSession& session_ = DesktopSession::shared();
  std::shared_ptr<RecordingScriptService> player_ = std::make_shared<RecordingScriptService>();
  // Needs the player declared above it, and stands before the controller so that the service is in
  // place while the controller is made and until it is destroyed.
  ScopedScriptService<RecordingScriptService> service_{player_};
  std::shared_ptr<ViewController> controller_ =
      std::make_shared<ViewController>("ViewController", nullptr);
  std::shared_ptr<platform::ui::Popover> popover_ = std::make_shared<platform::ui::Popover>();
};

TEST_F(PanelKeyboardTest, EveryControlHasANameAndRoleForScreenReaders) {
  struct Row {
    const char* id;
    const char* name;
    QAccessible::Role role;
  } rows[] = {{"previous", "Previous track", QAccessible::Button},
              {"playPause", "Pause", QAccessible::Button},
              {"next", "Next track", QAccessible::Button},
              {"quit", "Quit Melobar", QAccessible::Button},
              {"position", "Position", QAccessible::Slider},
              {"leftTime", "00:50", QAccessible::StaticText},
              {"rightTime", "03:20", QAccessible::StaticText},
              {"artist", "Nora Vale", QAccessible::StaticText},
              {"title", "Harbour Lights", QAccessible::StaticText}};
  for (const Row& row : rows) {
    QWidget* w = widget(row.id);
    ASSERT_NE(w, nullptr) << row.id;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(accessible, nullptr) << row.id;
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), row.name) << row.id;
    EXPECT_EQ(accessible->role(), row.role) << row.id;
  }
  // The play/pause button is named by what a press does, as its sign shows.
  player_->answerText("get player state", "kPSp");
  // A title too long for its label is named whole, not as it is cut; short again, by its text.
  const std::string longTitle(200, 'w');
  player_->answerText("get name of current track", longTitle);
  refresh();
  EXPECT_EQ(QAccessible::queryAccessibleInterface(widget("playPause"))->text(QAccessible::Name),
            QStringLiteral("Play"));
  auto* title = dynamic_cast<platform::qt::LabelWidget*>(widget("title"));
  ASSERT_NE(title, nullptr);
  // Shows that the label really is cut; without this the name check below would pass for a title
  // that simply fits.
  EXPECT_NE(title->shownText().toStdString(), longTitle) << "a 200-character title not cut";
  EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name).toStdString(),
            longTitle);
  player_->answerText("get name of current track", "Harbour Lights");
  refresh();
  // The same label has to drop the long name it was given, not only gain one when its text is cut.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(title)->text(QAccessible::Name),
            QStringLiteral("Harbour Lights"));
}

TEST_F(PanelKeyboardTest, TabWalksTheControlsWithAVisibleRingAndKeysPressThem) {
  // The panel itself holds the keyboard at first, so that the first Tab lands on the slider rather
  // than on the control after it.
  EXPECT_EQ(focused(), "panel") << "opened with a control already ringed";
  const std::string forward[] = {"position", "rightTime", "previous", "playPause", "next", "quit"};
  for (const std::string& id : forward) {
    ASSERT_TRUE(key("Tab"));
    EXPECT_TRUE(pumpUntil([&] { return focused() == id; }))
        << "Tab to " << id << ", at " << focused();
  }
  ASSERT_TRUE(key("shift+Tab"));
  EXPECT_TRUE(pumpUntil([&] { return focused() == "next"; })) << "at " << focused();

  // A hover button with the keyboard shows itself and its ring.
  QWidget* next = widget("next");
  ASSERT_NE(next->graphicsEffect(), nullptr);
  // The effect is what makes a hover button transparent, so it has to be off while the button has
  // the keyboard.
  EXPECT_FALSE(next->graphicsEffect()->isEnabled()) << "focused, but still transparent";
  const QImage shot = next->grab().toImage();
  const QColor ring = next->palette().color(QPalette::Highlight);
  int ringPixels = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // Counts a pixel as ring when its three channels differ from the highlight colour by less
      // than 60 in total, which allows for smoothed edges.
      ringPixels += std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                                std::abs(c.blue() - ring.blue()) <
                            60
                        ? 1
                        : 0;
    }
  }
  // A single full row of highlight gives exactly the width and is not enough; a ring has at least
  // a top and a bottom row.
  EXPECT_GT(ringPixels, shot.width()) << "no focus ring drawn";

  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(pumpUntil([&] { return sent("play (next track)"); })) << "Enter on next";
  // The keyboard is still on next, so one step back reaches play/pause; the player answers as
  // playing, hence the pause command.
  ASSERT_TRUE(key("shift+Tab space"));
  EXPECT_TRUE(pumpUntil([&] { return sent("pause"); })) << "Space on play/pause";
}

TEST_F(PanelKeyboardTest, ArrowsOnTheSliderSeekAndSpaceOnTheDurationSwitchesIt) {
  refresh();
  ASSERT_TRUE(key("Tab"));
  ASSERT_TRUE(pumpUntil([&] { return focused() == "position"; }));
  ASSERT_TRUE(key("Right"));
  // 25 % plus one step of a percent, through the slider's action, as a drag would.
  EXPECT_TRUE(pumpUntil([&] { return sent("set player position to 52"); }))
      << "Right sent no seek to 26 %";
  // Two steps down from 26 % give 24 %, and 24 % of 200 seconds is 48.
  ASSERT_TRUE(key("Left Left"));
  EXPECT_TRUE(pumpUntil([&] { return sent("set player position to 48"); }));

  auto* right = dynamic_cast<platform::qt::LabelWidget*>(widget("rightTime"));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->shownText(), QStringLiteral("03:20"));
  ASSERT_TRUE(key("Tab space"));
  // Only the leading minus is checked, not the digits after it.
  EXPECT_TRUE(pumpUntil([&] { return right->shownText().startsWith(QLatin1Char('-')); }))
      << "Space on the duration didn't switch it: " << right->shownText().toStdString();
}

TEST_F(PanelKeyboardTest, EscapeClosesThePanel) {
  ASSERT_TRUE(key("Escape"));
  EXPECT_TRUE(pumpUntil([&] { return !popover_->isShown(); }));
  // The window has to outlive the closing, since it is still asked for its visibility here.
  EXPECT_FALSE(panel()->isVisible());
}

// A button drawn over the panel's background, as the panel shows it.
QImage drawn(QWidget& button) {
  QImage shot(button.size(), QImage::Format_RGB32);
  shot.fill(button.window()->palette().color(QPalette::Window));
  // Leaving out the window background flag keeps the widget from painting its own over the fill,
  // so what differs from the fill is what the button draws.
  button.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  return shot;
}

// The ink of a button's glyph, in its own pixels: the bounding box of everything not the
// background.
QRect inkBounds(QWidget& button) {
  const QImage shot = drawn(button);
  // The top left pixel stands for the background, so no glyph may reach that corner.
  const QColor background = shot.pixelColor(0, 0);
  QRect bounds;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
              std::abs(c.blue() - background.blue()) >
          150) {
        // Joining a pixel to an empty rectangle gives just that pixel, so the box starts at the
        // first ink found and stays empty when there is none.
        bounds |= QRect(x, y, 1, 1);
      }
    }
  }
  return bounds;
}

TEST_F(PanelKeyboardTest, PlayAndPauseSignsAreTheSameSizeFromTheSymbolFont) {
  QWidget* button = widget("playPause");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->font().families().contains(
      QString::fromLatin1(platform::qt::ButtonWidget::symbolFamily)));
  const QRect pause = inkBounds(*button);
  player_->answerText("get player state", "kPSp");
  refresh();
  // Makes sure the sign has changed before it is measured; otherwise the pause sign would be
  // compared with itself.
  ASSERT_EQ(dynamic_cast<QPushButton*>(button)->text(),
            QString::fromStdString(ViewController::playGlyph));
  const QRect play = inkBounds(*button);
  ASSERT_FALSE(pause.isEmpty());
  ASSERT_FALSE(play.isEmpty());
  EXPECT_NEAR(play.height(), pause.height(), 1) << "the signs differ in height";
  EXPECT_NEAR(play.width(), pause.width(), 2) << "the signs differ in width";
  EXPECT_NEAR(play.center().y(), pause.center().y(), 1);
  // A clean pause sign: two bars with nothing between them.
  player_->answerText("get player state", "kPSP");
  refresh();
  const QImage bars = drawn(*button);
  // The middle column of the pause sign's box falls between its two bars. The box was measured
  // before the switch to play and back, and is used again here.
  const int gapX = pause.center().x();
  const QColor background = bars.pixelColor(0, 0);
  // A QRect's bottom is its last row, not the one past it, hence the <=.
  for (int y = pause.top(); y <= pause.bottom(); ++y) {
    EXPECT_LT(std::abs(bars.pixelColor(gapX, y).red() - background.red()), 40)
        << "ink between the bars at row " << y;
  }
}

}  // namespace

TEST_F(PanelKeyboardTest, TimesShareABaselineAndTheRingLeavesTheDurationWhole) {
  player_->answerText("get duration of current track", "600000");  // 10:00, wide digits
  refresh();
  QWidget* left = widget("leftTime");
  QWidget* right = widget("rightTime");
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(dynamic_cast<platform::qt::LabelWidget*>(right)->shownText(), QStringLiteral("10:00"));
  // The ink is measured in each label's own pixels; adding the label's position puts both times in
  // the same coordinates, provided they share a parent.
  const QRect leftInk = inkBounds(*left).translated(left->pos());
  const QRect rightInk = inkBounds(*right).translated(right->pos());
  ASSERT_FALSE(leftInk.isEmpty());
  ASSERT_FALSE(rightInk.isEmpty());
  // Digits and the colon don't reach below the baseline, so the lowest ink row stands for it.
  EXPECT_EQ(leftInk.bottom(), rightInk.bottom()) << "the times' baselines differ";
  EXPECT_EQ(leftInk.top(), rightInk.top());

  // With the keyboard on the duration, its ring is drawn around the digits, not over them:
  // every pixel of the text is as it was without the ring.
  const QImage plain = drawn(*right);
  const QRect digits = inkBounds(*right);
  // From the panel the first Tab goes to the slider and the second to the duration. The plain
  // picture has to be taken before this, while the label has no ring.
  ASSERT_TRUE(key("Tab Tab"));
  ASSERT_TRUE(pumpUntil([&] { return focused() == "rightTime"; }));
  const QImage ringed = drawn(*right);
  int covered = 0;
  for (int y = digits.top(); y <= digits.bottom(); ++y) {
    for (int x = digits.left(); x <= digits.right(); ++x) {
      // Compares exactly, with no tolerance, over the whole box of the digits, so a ring line
      // passing between two digits counts as well.
      covered += plain.pixel(x, y) != ringed.pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_EQ(covered, 0) << "the focus ring covers the duration's digits " << digits.left() << ".."
                        << digits.right() << " of " << right->width();
}
