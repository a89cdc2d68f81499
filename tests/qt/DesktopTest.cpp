// The desktop backend under a virtual X display, driven like a user with xdotool: the status
// item's own window, the popover under its anchor, presses in another application, the
// panel's widgets and the hover buttons.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>
#include <memory>
#include <set>
#include <vector>

#include "ChildProcess.h"
#include "DesktopSession.h"
#include "DesktopStage.h"
#include "Watchdog.h"
#include "panel/ButtonWidget.h"
#include "panel/ImageWidget.h"
#include "panel/LabelWidget.h"
#include "panel/PanelWindow.h"
#include "panel/SliderWidget.h"
#include "panel/WidgetPeers.h"
#include "platform/ui/Backend.h"
#include "shared/ColorScheme.h"
#include "shared/Contrast.h"
#include "status/FallbackStatusWindow.h"

namespace {

using namespace std::chrono_literals;
using platform::qt::FallbackStatusWindow;
using platform::qt::QtUiBackend;
using platform::ui::Rect;

// Compares the exact title and skips hidden windows, so a window that isn't shown yet gives
// nullptr. Code that dereferences the result has to wait for the window first.
QWidget* visibleTopLevel(const char* title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->windowTitle() == QLatin1String(title)) {
      return widget;
    }
  }
  return nullptr;
}

QRect onScreen(const QWidget& widget) {
  return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// Moves the X pointer to the middle of a widget (or a point of it) and optionally clicks.
bool pointAt(const QWidget& widget, QPointF fraction = {0.5, 0.5}) {
  // The fraction is scaled by the widget's size and added to its screen origin: 0.5 of a button 52
  // wide is 26 pixels in. This moves the pointer without clicking; callers send the click as a
  // separate command.
  const QRect area = onScreen(widget);
  const int x = area.x() + static_cast<int>(area.width() * fraction.x());
  const int y = area.y() + static_cast<int>(area.height() * fraction.y());
  return xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

// Pixels of the screen (as the X server has them) inside a rectangle that are far from the
// background colour.
int inkPixels(const QRect& area, const QColor& background) {
  // Window 0 stands for the whole screen, so whatever lies on top of the area is counted too, not
  // just the widget the caller has in mind.
  const QImage shot = QGuiApplication::primaryScreen()
                          ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                          .toImage();
  int ink = 0;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const QColor c = shot.pixelColor(x, y);
      // The sum of the three channel differences, from 0 to 765. Text of 0xee on a background of
      // 0x2b differs by 195 in each channel, 585 in total, and counts; the faint edges of smoothed
      // glyphs stay at or below 120 and don't.
      const int distance = std::abs(c.red() - background.red()) +
                           std::abs(c.green() - background.green()) +
                           std::abs(c.blue() - background.blue());
      ink += distance > 120 ? 1 : 0;
    }
  }
  return ink;
}

// Names the instances of a parameterised test after their row. GoogleTest wants these names unique
// and made of letters, digits and underscores.
template <class Row>
std::string rowName(const ::testing::TestParamInfo<Row>& row) {
  return row.param.name;
}

class DesktopTest : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body. The display is checked first because
  // without it the session has installed no backend for the stage to work on.
  void SetUp() override {
    ASSERT_TRUE(session_.display().ready());
    stage_ = std::make_unique<DesktopStage>();
    stage_->showTitle("Artist - Title ");
    ASSERT_TRUE(pumpUntil([] { return visibleTopLevel(FallbackStatusWindow::windowTitle); }))
        << "no status item window";
  }

  // Relies on SetUp having waited for the window; the reference is looked up afresh at each call.
  QWidget& statusWindow() { return *visibleTopLevel(FallbackStatusWindow::windowTitle); }
  platform::qt::PanelWindow* panel() { return QtUiBackend::panelOf(stage_->popover()); }
  bool panelVisible() { return panel() && panel()->isVisible(); }
  // Clicks through the model, without the X pointer, for tests that aren't about the click itself.
  // The action toggles, so calling this while the panel is open would close it.
  bool open() {
    stage_->button().performClick();
    return pumpUntil([this] { return panelVisible(); });
  }
  // The cast also checks that the backend made the expected kind of widget for the view.
  template <class Widget>
  Widget& widgetFor(platform::ui::View* view) {
    auto* widget = dynamic_cast<Widget*>(platform::qt::widgetOf(*view));
    EXPECT_NE(widget, nullptr);
    return *widget;
  }

  // Members are built in this order and destroyed in reverse: the watchdog already exists while
  // the first test starts the session, and it outlives the stage's destruction.
  Watchdog watchdog_{60s, "the desktop under Xvfb"};
  // One session serves the whole process, so a test that changes something application-wide, such
  // as the palette, has to put it back.
  DesktopSession& session_ = DesktopSession::shared();
  std::unique_ptr<DesktopStage> stage_;
};

struct StatusContent {
  const char* name;
  std::string title;
  int iconPixels;  // 0: no icon
  double iconScale;
};

class StatusWindowTest : public DesktopTest, public ::testing::WithParamInterface<StatusContent> {};

TEST_P(StatusWindowTest, SitsAtTheTopRightAsWideAsItsContentAndDrawsIt) {
  const StatusContent& row = GetParam();
  std::shared_ptr<platform::Image> icon;
  if (row.iconPixels > 0) {
    icon = solidImage(row.iconPixels, row.iconPixels, 0, 0, 0, row.iconScale);
    stage_->showIcon(icon);
  } else {
    stage_->showTitle(row.title);
  }
  // Icon rows have no title, so here the width comes from the icon alone.
  const double expected = session_.backend().statusButtonWidth(row.title, icon.get());
  const QFontMetricsF metrics(QApplication::font());
  const double content = row.iconPixels > 0
                             ? row.iconPixels / row.iconScale
                             : metrics.horizontalAdvance(QString::fromStdString(row.title));
  // The width is the content plus 16. Both icon rows give 34: 18 pixels at scale 1.0 and 36 pixels
  // at scale 2.0 are each 18 points wide. For text, horizontalAdvance counts the trailing space as
  // well.
  EXPECT_NEAR(expected, content + 16.0, 1.0);
  ASSERT_TRUE(pumpUntil([&] { return statusWindow().width() == qRound(expected); }));

  // The model's button has the width the window shows, so the anchor lies under the item.
  EXPECT_DOUBLE_EQ(stage_->button().frame().size.width, expected);
  const QRect shown = onScreen(statusWindow());
  const Rect screen = session_.backend().screenFrame();
  EXPECT_EQ(shown.top(), 0);
  // Written as x plus width because QRect::right() is one less than the real edge.
  EXPECT_EQ(shown.x() + shown.width(), static_cast<int>(screen.maxX()));
  EXPECT_EQ(shown.height(), qRound(session_.backend().statusBarThickness()));

  // Gives the window time to paint at its new width before the screen is read.
  pumpFor(200ms);
  const int ink = inkPixels(shown, statusWindow().palette().color(QPalette::Window));
  if (row.iconPixels > 0) {
    // The template icon is drawn whole, in the bar's ink.
    const int points = static_cast<int>(row.iconPixels / row.iconScale);
    // Both icons cover 18 by 18 points, so 324 pixels of ink are expected, with a tolerance of 32.
    // An icon drawn at its pixel size or cut off would fall well outside that.
    EXPECT_NEAR(ink, points * points, points * points / 10);
  } else {
    EXPECT_GT(ink, 40) << "no text drawn on the screen";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, StatusWindowTest,
    ::testing::Values(StatusContent{"Text", "Artist - Title ", 0, 1.0},
                      StatusContent{"LongText", "Somebody With A Long Name - A Longer Title ", 0,
                                    1.0},
                      StatusContent{"Icon", "", 18, 1.0},
                      StatusContent{"HighResolutionIcon", "", 36, 2.0}),
    rowName<StatusContent>);

// Uses real pointer clicks both times, so the whole way is covered from the X server through the
// item's window to the toggle action and back to the panel.
TEST_F(DesktopTest, ClickOnTheItemOpensThePanelUnderTheAnchorAndASecondClickClosesIt) {
  ASSERT_TRUE(pointAt(statusWindow()));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(pumpUntil([this] { return panelVisible(); })) << "the click opened nothing";

  const Rect anchor = stage_->anchorOnScreen();
  const QRect shown = onScreen(*panel());
  EXPECT_EQ(shown.size(), QSize(300, 400));
  EXPECT_EQ(shown.top(), qRound(anchor.maxY() + 4.0)) << "not under the anchor";
  // The one-point anchor has to lie within the panel's width. The panel needn't be centred on it,
  // since the item sits at the screen's right edge.
  EXPECT_LE(shown.left(), anchor.minX());
  EXPECT_GE(shown.right() + 1, anchor.maxX());
  EXPECT_EQ(stage_->panel().appearances, 1);

  ASSERT_TRUE(pointAt(statusWindow()));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(pumpUntil([this] { return !panelVisible(); })) << "the second click didn't close";
  EXPECT_FALSE(stage_->popover().isShown());
  // The item's own window is no other application: the monitor never saw these presses, or
  // the second one would have closed the panel and the toggle opened it again.
  EXPECT_EQ(stage_->monitorCalls(), 0);
  EXPECT_EQ(stage_->shellActions, (std::vector<std::string>{"togglePopover:", "togglePopover:"}));
  EXPECT_EQ(stage_->panel().disappearances, 1);
}

struct OutsidePress {
  const char* name;
  // X button numbers, as xdotool takes them: 1 is left, 2 middle, 3 right.
  int button;
  bool closes;
};

class OutsidePressTest : public DesktopTest, public ::testing::WithParamInterface<OutsidePress> {};

// The other window belongs to a separate process, because the monitor is about presses in other
// applications. Two things are checked apart: the press arrives there, so the open panel didn't
// swallow it, and the popover reacts according to the button.
TEST_P(OutsidePressTest, ReachesTheOtherWindowAndClosesThePanelForLeftAndRight) {
  ChildProcess target({PRESS_TARGET, "100", "300", "200", "150"}, ChildProcess::Output::Capture);
  // The target reports when it is up; clicking earlier could hit the bare screen. A missing line
  // within the limit ends the test here.
  auto ready = target.readLine(10s);
  ASSERT_TRUE(ready && ready->rfind("ready", 0) == 0) << "the other window didn't come up";
  ASSERT_TRUE(open());

  ASSERT_TRUE(xdotool("mousemove 150 350 click " + std::to_string(GetParam().button)));
  auto press = target.readLine(10s);
  ASSERT_TRUE(press.has_value()) << "the press didn't reach the other window";
  EXPECT_EQ(*press, "press " + std::to_string(GetParam().button) + " 150 350");
  if (GetParam().closes) {
    EXPECT_TRUE(pumpUntil([this] { return !stage_->popover().isShown(); }));
    EXPECT_FALSE(panelVisible());
  } else {
    // There is no event to wait for when nothing should happen, so events run for a fixed time
    // before the popover is looked at. The monitor's mask holds left and right presses, which is
    // why the middle one leaves its count at 0.
    pumpFor(300ms);
    EXPECT_TRUE(stage_->popover().isShown());
    EXPECT_EQ(stage_->monitorCalls(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Buttons, OutsidePressTest,
                         ::testing::Values(OutsidePress{"Left", 1, true},
                                           OutsidePress{"Right", 3, true},
                                           OutsidePress{"Middle", 2, false}),
                         rowName<OutsidePress>);

// The actions add up over the three clicks, so each wait looks for the next size of the list:
// play:, then next:, then toggleRightTime:. The popover still being shown at the end proves that
// no click was taken for one outside.
TEST_F(DesktopTest, PressesInsideThePanelAreNoOtherApplicationsAndItsButtonsWork) {
  ASSERT_TRUE(open());
  auto& play = widgetFor<QPushButton>(stage_->panel().playButton);
  ASSERT_TRUE(pointAt(play));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(pumpUntil([this] { return !stage_->panel().actions.empty(); }));
  EXPECT_EQ(stage_->panel().actions, (std::vector<std::string>{"play:"}));

  // A transparent hover button still takes its click.
  auto& next = widgetFor<QPushButton>(stage_->panel().hoverButton);
  ASSERT_TRUE(pointAt(next));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(pumpUntil([this] { return stage_->panel().actions.size() == 2; }));
  EXPECT_EQ(stage_->panel().actions.back(), "next:");

  // A click on a label with an action sends it.
  QWidget* right = nullptr;
  // This label has no outlet in the interface text, so it is found by its identifier.
  for (const auto& view : stage_->panel().view()->subviews()) {
    if (view->identifier() == "right")
      right = platform::qt::widgetOf(*view);
  }
  ASSERT_NE(right, nullptr);
  ASSERT_TRUE(pointAt(*right));
  ASSERT_TRUE(xdotool("click 1"));
  ASSERT_TRUE(pumpUntil([this] { return stage_->panel().actions.size() == 3; }));
  EXPECT_EQ(stage_->panel().actions.back(), "toggleRightTime:");
  EXPECT_TRUE(stage_->popover().isShown());
  EXPECT_EQ(stage_->monitorCalls(), 0);
}

TEST_F(DesktopTest, PanelShowsThePlayersTextsAsPlainTextInTheirColours) {
  ASSERT_TRUE(open());
  auto* artist = stage_->panel().artistLabel;
  auto* title = stage_->panel().titleLabel;
  artist->setStringValue("<b>x</b> & y");
  // No colour of its own means the theme's text colour, which is why the label is compared with
  // the panel's palette further down.
  artist->setTextColor(std::nullopt);
  title->setStringValue("Title");
  title->setTextColor(platform::ui::Color::gray());
  pumpFor(50ms);

  auto& artistWidget = widgetFor<platform::qt::LabelWidget>(artist);
  EXPECT_EQ(artistWidget.textFormat(), Qt::PlainText);
  EXPECT_EQ(artistWidget.shownText(), QStringLiteral("<b>x</b> & y"));
  EXPECT_TRUE(artistWidget.font().bold());
  EXPECT_EQ(artistWidget.palette().color(QPalette::WindowText),
            panel()->palette().color(QPalette::WindowText));
  // The model's grey is the placeholders': the theme's placeholder grey, readable on the panel.
  auto& titleWidget = widgetFor<platform::qt::LabelWidget>(title);
  EXPECT_EQ(titleWidget.foregroundRole(), QPalette::PlaceholderText);
  EXPECT_GE(platform::qt::contrastRatio(titleWidget.palette().color(QPalette::PlaceholderText),
                                        panel()->palette().color(QPalette::Window)),
            4.5);

  // Too long for its label: cut with an ellipsis, the whole text in the tool tip.
  const std::string longTitle(200, 'w');
  title->setStringValue(longTitle);
  EXPECT_TRUE(titleWidget.shownText().endsWith(QChar(0x2026)));
  // The tool tip is set as HTML. Reading it back through a text document undoes the escaping, so
  // the test compares what a user would see and doesn't depend on how the characters were escaped.
  QTextDocument tip;
  tip.setHtml(titleWidget.toolTip());
  EXPECT_EQ(tip.toPlainText(), QString::fromStdString(longTitle));
  // Markup in a long text shows as it is in the tool tip too.
  const std::string markup = "<i>" + std::string(100, 'w') + "</i> & <b>z</b>";
  title->setStringValue(markup);
  tip.setHtml(titleWidget.toolTip());
  EXPECT_EQ(tip.toPlainText(), QString::fromStdString(markup));

  // An ampersand in a button's title is shown, not taken for a shortcut.
  stage_->panel().playButton->setTitle("A&B");
  // Qt reads a single ampersand as the mark of a shortcut key and draws a doubled one as one
  // character.
  EXPECT_EQ(widgetFor<QPushButton>(stage_->panel().playButton).text(), QStringLiteral("A&&B"));
}

// Counts what makes a widget lay out or draw again.
class WorkCounter final : public QObject {
 public:
  // Returning false passes the event on, so the watched widgets behave as they would without the
  // counter.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Paint:
      case QEvent::FontChange:
      case QEvent::PaletteChange:
      case QEvent::StyleChange:
      case QEvent::LayoutRequest:
      case QEvent::UpdateRequest:
        ++events;
        break;
      default:
        break;
    }
    return false;
  }
  int events = 0;
};

TEST_F(DesktopTest, ARefreshThatFindsNothingNewCostsTheWidgetsNothing) {
  ASSERT_TRUE(open());
  StagePanel& panel = stage_->panel();
  // Made once and shared by the refreshes: the image view gets the same object again, as it would
  // when the track hasn't changed.
  const auto artwork = solidImage(40, 40, 200, 40, 40);
  const auto refresh = [&] {
    panel.artistLabel->setStringValue("Nora Vale");
    panel.artistLabel->setTextColor(std::nullopt);
    panel.titleLabel->setStringValue("Title");
    panel.titleLabel->setTextColor(platform::ui::Color::gray());
    panel.positionSlider->setDoubleValue(37.0);
    panel.playButton->setTitle("\U0001F062\U0001F062");
    panel.artwork->setImage(artwork);
  };
  // The first refresh does bring new values. Its repaints have to be over before the counter is
  // installed, or they would be counted as unneeded work.
  refresh();
  pumpFor(100ms);
  WorkCounter counter;
  for (platform::ui::View* view : std::initializer_list<platform::ui::View*>{
           panel.artistLabel, panel.titleLabel, panel.positionSlider, panel.playButton,
           panel.artwork}) {
    // The counter is a local object that goes before the widgets do; Qt removes an event filter by
    // itself when the filter object is destroyed.
    platform::qt::widgetOf(*view)->installEventFilter(&counter);
  }
  // The status item too, as the shell refreshes it: the same title, then a layer update.
  statusWindow().installEventFilter(&counter);
  for (int tick = 0; tick < 10; ++tick) {
    refresh();
    // The same title that SetUp has set, so this changes nothing either.
    stage_->showTitle("Artist - Title ");
    stage_->button().updateLayer();
    pumpFor(20ms);
  }
  EXPECT_EQ(counter.events, 0) << "the same values again made the widgets work";
  // The counterpart to the check above: it shows that the filters are in place and that a count of
  // 0 meant no work, not a deaf counter.
  panel.titleLabel->setStringValue("Harbour Lights");
  pumpFor(100ms);
  EXPECT_GT(counter.events, 0) << "a real change drew nothing";
}

// Each row strains the limit in its own way: sheer length, 10,000 marks stacked on a single
// letter, and a two-byte character that starts after 2047 bytes, so that a cut after 2048 would
// split it. In each case the cut has to be marked and the model left as it was.
TEST_F(DesktopTest, HostileTextsAreLaidOutFromABoundedPrefix) {
  ASSERT_TRUE(open());
  auto* title = stage_->panel().titleLabel;
  auto& widget = widgetFor<platform::qt::LabelWidget>(title);
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {{"TenMegabytes", std::string(10 * 1024 * 1024, 'w')},
              {"CombiningMarks", "a" +
                                     [] {
                                       std::string marks;
                                       for (int i = 0; i < 10000; ++i) {
                                         marks += "\u0301";  // COMBINING ACUTE ACCENT, 2 bytes each
                                       }
                                       return marks;
                                     }()},
              {"MultibyteAtTheCut", std::string(2047, 'w') + "\u00e9" + std::string(5000, 'w')}};
  for (const Row& row : rows) {
    title->setStringValue(row.text);
    const auto limit = static_cast<qsizetype>(platform::qt::LabelWidget::shownBytes);
    // The limit is in bytes of UTF-8 while size() counts UTF-16 units. Text never has more of
    // these than bytes, so the comparison holds for multibyte text too.
    EXPECT_LE(widget.fullText().size(), limit) << row.name;
    EXPECT_TRUE(widget.shownText().endsWith(QChar(0x2026))) << row.name << ": not marked as cut";
    QTextDocument tip;
    tip.setHtml(widget.toolTip());
    const QString plain = tip.toPlainText();
    // One more than the limit, for the ellipsis that marks the cut.
    EXPECT_LE(plain.size(), limit + 1) << row.name;
    EXPECT_TRUE(plain.endsWith(QChar(0x2026))) << row.name;
    // Decoding half of a multibyte character would leave a replacement character behind.
    EXPECT_FALSE(plain.contains(QChar::ReplacementCharacter)) << row.name << ": a character cut";
    EXPECT_EQ(title->stringValue(), row.text) << "the model keeps the whole text";
  }
}

TEST_F(DesktopTest, PanelFollowsTheThemeFromLightToDark) {
  ASSERT_TRUE(open());
  auto* artist = stage_->panel().artistLabel;
  auto* title = stage_->panel().titleLabel;
  artist->setTextColor(std::nullopt);
  title->setTextColor(platform::ui::Color::gray());
  // Kept so that the end of the test can restore it; the application object is shared with the
  // tests that follow.
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
  // As the backend sets a theme: made readable (the placeholders' grey for the dark window).
  dark = platform::qt::readablePalette(dark);
  QApplication::setPalette(dark);
  pumpFor(50ms);
  const auto& artistWidget = widgetFor<platform::qt::LabelWidget>(artist);
  EXPECT_EQ(artistWidget.palette().color(QPalette::WindowText), QColor(0xee, 0xee, 0xee));
  const auto& titleWidget = widgetFor<platform::qt::LabelWidget>(title);
  EXPECT_EQ(titleWidget.palette().color(QPalette::PlaceholderText),
            dark.color(QPalette::PlaceholderText));
  EXPECT_GE(platform::qt::contrastRatio(titleWidget.palette().color(QPalette::PlaceholderText),
                                        QColor(0x2b, 0x2b, 0x2b)),
            4.5);
  EXPECT_EQ(panel()->palette().color(QPalette::Window), QColor(0x2b, 0x2b, 0x2b));
  // On the screen: the panel's background is the dark one.
  const QRect corner(panel()->mapToGlobal(QPoint(4, 4)), QSize(8, 8));
  // The square starts 4 pixels inside the panel's corner, clear of the artwork, which begins at
  // 60, 16. No ink means that none of its 64 pixels is far from the dark colour.
  EXPECT_EQ(inkPixels(corner, QColor(0x2b, 0x2b, 0x2b)), 0);
  QApplication::setPalette(light);
  pumpFor(50ms);
  // Going back to light is checked as well: a label that had copied the dark colour for good would
  // fail here.
  EXPECT_EQ(artistWidget.palette().color(QPalette::WindowText), light.color(QPalette::WindowText));
}

TEST_F(DesktopTest, ButtonImagesAreTemplatesInTheThemesTextColour) {
  ASSERT_TRUE(open());
  auto* button = stage_->panel().playButton;
  button->setTitle("");
  button->setImage(solidImage(16, 16, 0, 0, 0, 1.0));  // black, as the resources are drawn
  pumpFor(50ms);
  auto& widget = widgetFor<platform::qt::ButtonWidget>(button);
  // Renders the icon anew at each call and reads a pixel in its middle, so the same helper shows
  // the colour before and after the theme changes.
  const auto inkOf = [&widget] {
    return widget.icon().pixmap(QSize(16, 16)).toImage().pixelColor(8, 8).rgb();
  };
  ASSERT_FALSE(widget.icon().isNull());
  // The source picture is black, but the widget is expected to use it as a shape and fill it with
  // the theme's text colour.
  EXPECT_EQ(inkOf(), widget.palette().color(QPalette::WindowText).rgb());
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
  dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
  QApplication::setPalette(dark);
  pumpFor(50ms);
  EXPECT_EQ(inkOf(), qRgb(0xee, 0xee, 0xee)) << "a dark theme draws the symbol light";
  QApplication::setPalette(light);
  pumpFor(50ms);
  button->setImage(nullptr);
  pumpFor(50ms);
  EXPECT_TRUE(widget.icon().isNull());
}

TEST_F(DesktopTest, ArtworkIsScaledToFitKeepingItsProportions) {
  ASSERT_TRUE(open());
  auto* artwork = stage_->panel().artwork;
  auto& widget = widgetFor<platform::qt::ImageWidget>(artwork);
  // The expected rectangles lie in the 180 by 180 artwork view. A picture of 400 by 200 is scaled
  // by 0.45 to 180 by 90 and centred, (180 - 90) / 2 = 45 from the top; 90 by 180 keeps its size
  // and is centred sideways; 60 by 60 is enlarged three times.
  struct Row {
    int width, height;
    QRectF drawn;
  } rows[] = {{400, 200, QRectF(0, 45, 180, 90)},
              {90, 180, QRectF(45, 0, 90, 180)},
              {60, 60, QRectF(0, 0, 180, 180)}};
  for (const Row& row : rows) {
    artwork->setImage(solidImage(row.width, row.height, 200, 40, 40));
    EXPECT_EQ(widget.pictureRect(), row.drawn) << row.width << "x" << row.height;
  }
  artwork->setImage(nullptr);
  EXPECT_TRUE(widget.picture().isNull());
  EXPECT_TRUE(widget.pictureRect().isNull());
}

TEST_F(DesktopTest, TheArtworkIsScaledOncePerPictureAndSizeNotForEachPaint) {
  ASSERT_TRUE(open());
  auto* artwork = stage_->panel().artwork;
  auto& widget = widgetFor<platform::qt::ImageWidget>(artwork);
  // Not one colour: a scaling that went wrong shows in the pixels.
  std::vector<std::uint8_t> pixels;
  // Red follows x and green follows y, so a shifted or wrongly scaled result differs in its
  // pixels. Red starts again from 0 at x = 256, because the value is cut to one byte.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      pixels.insert(pixels.end(),
                    {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 90, 255});
    }
  }
  artwork->setImage(std::make_shared<platform::Image>(300, 200, std::move(pixels)));
  // A grab paints the widget as a repaint does.
  const QImage drawn = widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Read after the first grab, so the scaling that this grab needed is part of the base count.
  const auto scaled = widget.scalings();
  for (int i = 0; i < 3; ++i) {
    widget.grab();
  }
  EXPECT_EQ(widget.scalings(), scaled) << "a repaint scaled the picture again";

  // What is drawn is the picture scaled into its rounded corners, as a painter draws it.
  QImage expected(widget.size(), QImage::Format_ARGB32_Premultiplied);
  // Outside the rounded corners and beside the picture the widget shows its window colour, so the
  // reference image starts from that.
  expected.fill(widget.palette().color(QPalette::Window));
  {
    // The painter has its own block because it has to be finished before the image is read.
    QPainter painter(&expected);
    // The hints, the clip and the radius of 8 have to agree with the widget's own painting, since
    // the images are compared pixel by pixel.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(widget.pictureRect(), 8.0, 8.0);
    painter.setClipPath(rounded);
    painter.drawImage(widget.pictureRect(), widget.picture());
  }
  ASSERT_EQ(drawn.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < drawn.height(); ++y) {
    for (int x = 0; x < drawn.width(); ++x) {
      // The counter goes up for each differing pixel, but just the first three are reported, so a
      // picture that is wrong throughout doesn't flood the log.
      if (drawn.pixel(x, y) != expected.pixel(x, y) && differing++ < 3) {
        ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << drawn.pixel(x, y) << " not "
                      << expected.pixel(x, y);
      }
    }
  }
  EXPECT_EQ(differing, 0);

  // Another size, or another picture, is scaled once more.
  widget.resize(widget.width() - 20, widget.height());
  widget.grab();
  EXPECT_EQ(widget.scalings(), scaled + 1);
  artwork->setImage(solidImage(60, 60, 200, 40, 40));
  widget.grab();
  // The second grab of the new picture must reuse the first one's scaling: the total is one for
  // the new size and one for the new picture.
  widget.grab();
  EXPECT_EQ(widget.scalings(), scaled + 2);
}

TEST_F(DesktopTest, SliderValuesFromCodeFireNothingAndARefreshCantUndoADrag) {
  ASSERT_TRUE(open());
  auto* slider = stage_->panel().positionSlider;
  auto& widget = widgetFor<platform::qt::SliderWidget>(slider);
  slider->setDoubleValue(37.0);
  // The widget counts in tenths of the model's unit, so 37.0 becomes 370.
  EXPECT_EQ(widget.value(), 370);
  EXPECT_TRUE(stage_->panel().seeks.empty());
  // A knob is moved only when it moves a pixel: a sweep over 5 % in steps of a tenth of a
  // percent sets the slider about as often as 5 % of its width has pixels, not 50 times, and
  // ends within a pixel's worth of where it was asked to.
  std::set<int> shown;
  // Sets 51 values, from 40.0 to 45.0. The set keeps the distinct positions the widget really
  // took.
  for (int tenth = 400; tenth <= 450; ++tenth) {
    slider->setDoubleValue(tenth / 10.0);
    shown.insert(widget.value());
  }
  // Integer division plus one, so the number of values to a pixel is rounded up and the tolerance
  // is at least 1.
  const int valuesPerPixel = platform::qt::SliderWidget::steps / widget.width() + 1;
  // A twentieth of the width is the 5 % swept: for a slider 268 wide that allows 268 / 20 + 2 = 15
  // positions.
  EXPECT_LE(shown.size(), static_cast<std::size_t>(widget.width() / 20 + 2));
  EXPECT_NEAR(widget.value(), 450, valuesPerPixel);
  slider->setDoubleValue(37.0);
  EXPECT_EQ(widget.value(), 370);

  // Press at 20 %, drag to 70 %, a refresh arrives in the middle, let go.
  const QRect track = onScreen(widget);
  const int y = track.center().y();
  // Turns a fraction of the slider's width into a screen x coordinate, as text for the xdotool
  // command.
  const auto at = [&](double fraction) {
    return std::to_string(track.x() + static_cast<int>(track.width() * fraction));
  };
  // The mouse button stays down after this command ends, so the drag can go on over several
  // xdotool calls with checks in between.
  ASSERT_TRUE(xdotool("mousemove " + at(0.2) + " " + std::to_string(y) + " mousedown 1"));
  ASSERT_TRUE(pumpUntil([&] { return widget.isSliderDown(); }));
  ASSERT_TRUE(xdotool("mousemove " + at(0.45) + " " + std::to_string(y) + " mousemove " + at(0.7) +
                      " " + std::to_string(y)));
  ASSERT_TRUE(pumpUntil([&] { return widget.value() > 600; }));
  // Plays the periodic refresh with a value far from the knob, so that a jump would be plain to
  // see.
  slider->setDoubleValue(10.0);
  pumpFor(50ms);
  EXPECT_GT(widget.value(), 600) << "the refresh moved the knob under the user's hand";
  EXPECT_TRUE(stage_->panel().seeks.empty()) << "seeked before the user let go";
  ASSERT_TRUE(xdotool("mouseup 1"));
  ASSERT_TRUE(pumpUntil([&] { return !stage_->panel().seeks.empty(); }));
  ASSERT_EQ(stage_->panel().seeks.size(), 1u);
  EXPECT_NEAR(stage_->panel().seeks[0], 70.0, 3.0);
  // The model has to end on the value the user chose, not on the 10.0 that the refresh set during
  // the drag.
  EXPECT_NEAR(slider->doubleValue(), 70.0, 3.0);
  EXPECT_FALSE(slider->isTracking());
}

TEST_F(DesktopTest, HoverButtonAppearsUnderThePointerWhileAnotherApplicationIsActive) {
  ASSERT_TRUE(open());
  // Another application takes the focus after the panel has opened.
  ChildProcess other({PRESS_TARGET, "20", "600", "200", "100", "--focus"},
                     ChildProcess::Output::Capture);
  // Its first line of output shows that the other window is up before the focus is checked.
  ASSERT_TRUE(other.readLine(10s).has_value());
  // Qt gives nullptr here when none of this application's windows is active, which is the state
  // the hover has to work in.
  ASSERT_TRUE(pumpUntil([] { return QApplication::activeWindow() == nullptr; }))
      << "the other application didn't become the active one";
  auto* hover = stage_->panel().hoverButton;
  QWidget& widget = widgetFor<QPushButton>(hover);
  // The transparency is read from the widget's graphics effect; a widget without one is drawn
  // fully opaque and counts as 1.0.
  const auto opacity = [&] {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget.graphicsEffect());
    return effect ? effect->opacity() : 1.0;
  };
  EXPECT_EQ(hover->alphaValue(), 0.0);
  EXPECT_EQ(opacity(), 0.0);
  EXPECT_TRUE(widget.isVisible()) << "transparent, not hidden";

  // The steps alternate between inside and outside, so each needs a change from the one before.
  // For the button at 186, 322, the point 0.5, 3.0 is at y = 322 + 156 = 478, below the 400 high
  // panel, while -2.0, 0.5 is at x = 186 - 104 = 82, over the previous button. Leaving is thus
  // tested both out of the panel and within it.
  struct Step {
    QPointF where;  // in the button, or outside it when beyond 0..1
    double alpha;
  } steps[] = {{{0.5, 0.5}, 1.0}, {{0.5, 3.0}, 0.0}, {{0.2, 0.8}, 1.0}, {{-2.0, 0.5}, 0.0}};
  for (const Step& step : steps) {
    ASSERT_TRUE(pointAt(widget, step.where));
    EXPECT_TRUE(pumpUntil([&] { return hover->alphaValue() == step.alpha; }))
        << "at " << step.where.x() << "," << step.where.y();
    // Read without further pumping: the widget has to show the new value as soon as the model has
    // it.
    EXPECT_EQ(opacity(), step.alpha);
  }
  EXPECT_EQ(QApplication::activeWindow(), nullptr) << "the pointer took the focus away";
}

}  // namespace
