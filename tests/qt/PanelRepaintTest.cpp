// What a panel repaint costs on the X display: no round trip to the server, and an unchanged
// label drawn again without being laid out again. The clock label changes once a second while
// the panel is open; each change must cost a small repaint and nothing more: the new time's
// own area, not the panel under it, drawn before the loop turns again, from glyphs that draw
// exactly as Qt's shaping would.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTextLayout>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <vector>

#include "DesktopSession.h"
#include "DesktopStage.h"
#include "Watchdog.h"
#include "panel/FigureGlyphs.h"
#include "panel/LabelWidget.h"
#include "panel/PanelWindow.h"
#include "panel/RepaintBatch.h"
#include "panel/WidgetPeers.h"
#include "platform/RunLoop.h"
#include "session/QtPlatformChoice.h"
#include "status/FallbackStatusWindow.h"

namespace {

using namespace std::chrono_literals;

int roundTrips = 0;
int shapings = 0;

}  // namespace

// Every text Qt lays out is shaped by HarfBuzz; exported here, as the round trips are.
extern "C" __attribute__((visibility("default"))) int hb_shape_full(void* font, void* buffer,
                                                                    const void* features,
                                                                    unsigned int featureCount,
                                                                    const char* const* shapers) {
  using Shape = int (*)(void*, void*, const void*, unsigned int, const char* const*);
  static const auto real = reinterpret_cast<Shape>(dlsym(RTLD_NEXT, "hb_shape_full"));
  ++shapings;
  return real(font, buffer, features, featureCount, shapers);
}

// Qt waits on the server with a GetInputFocus request and its reply (QXcbConnection::sync);
// the test program exports this, so Qt's X11 plugin reaches it before libxcb's own.
extern "C" __attribute__((visibility("default"))) xcb_get_input_focus_reply_t*
xcb_get_input_focus_reply(xcb_connection_t* connection, xcb_get_input_focus_cookie_t cookie,
                          xcb_generic_error_t** error) {
  using Reply = xcb_get_input_focus_reply_t* (*)(xcb_connection_t*, xcb_get_input_focus_cookie_t,
                                                 xcb_generic_error_t**);
  static const auto real = reinterpret_cast<Reply>(dlsym(RTLD_NEXT, "xcb_get_input_focus_reply"));
  ++roundTrips;
  return real(connection, cookie, error);
}

namespace {

// Counts the paints a widget receives, and keeps the area of each.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++paints;
      areas.push_back(static_cast<QPaintEvent*>(event)->rect());
    }
    return false;
  }
  int paints = 0;
  std::vector<QRect> areas;
};

// Runs a block when the loop delivers it: a probe posted after a change sees what the loop has
// drawn by then.
class Probe final : public QObject {
 public:
  explicit Probe(std::function<void()> block) : block_(std::move(block)) {}
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) {
      block_();
      return true;
    }
    return QObject::event(event);
  }

 private:
  std::function<void()> block_;
};

// `text` in `font`, drawn black on white from Qt's own layout or from the kept figures.
QImage drawnTime(const QFont& font, const QString& text, const platform::qt::FigureGlyphs* kept) {
  QImage image(160, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  const QPointF origin(3.0, 4.0);
  if (kept != nullptr) {
    for (const QGlyphRun& run : kept->set(text).runs) {
      painter.drawGlyphRun(origin, run);
    }
  } else {
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1000.0);
    layout.endLayout();
    line.draw(&painter, origin);
  }
  return image;
}

class PanelRepaintTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // As the program starts Qt: the session's choices before the backend exists.
    platform::qt::chooseQtPlatform(0, nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(session_.display().ready());
    stage_ = std::make_unique<DesktopStage>();
    stage_->showTitle("Artist - Title ");
    stage_->button().performClick();
    ASSERT_TRUE(pumpUntil([this] {
      auto* panel = platform::qt::QtUiBackend::panelOf(stage_->popover());
      return panel && panel->isVisible();
    })) << "the panel didn't open";
    label_ = stage_->panel().artistLabel;
    label_->setStringValue("00:00");
    widget_ = dynamic_cast<platform::qt::LabelWidget*>(platform::qt::widgetOf(*label_));
    ASSERT_NE(widget_, nullptr);
    widget_->installEventFilter(&counter_);
    ASSERT_TRUE(pumpUntil([this] { return counter_.paints > 0; })) << "the label wasn't drawn";
    pumpFor(100ms);
  }

  // Sets the label's text and waits until it has been drawn.
  bool showAndWait(const std::string& text) {
    const int before = counter_.paints;
    label_->setStringValue(text);
    return pumpUntil([&] { return counter_.paints > before; });
  }

  QWidget* panelWindow() { return platform::qt::QtUiBackend::panelOf(stage_->popover()); }

  Watchdog watchdog_{60s, "the panel's repaints under Xvfb"};
  DesktopSession& session_ = DesktopSession::shared();
  std::unique_ptr<DesktopStage> stage_;
  platform::ui::TextField* label_ = nullptr;
  platform::qt::LabelWidget* widget_ = nullptr;
  PaintCounter counter_;
};

TEST_F(PanelRepaintTest, AClockChangeIsDrawnWithoutARoundTripToTheServer) {
  roundTrips = 0;
  for (int second = 1; second <= 5; ++second) {
    ASSERT_TRUE(showAndWait("00:0" + std::to_string(second))) << "second " << second;
  }
  EXPECT_EQ(roundTrips, 0) << "each repaint waited on the X server";
}

TEST_F(PanelRepaintTest, AnUnchangedLabelIsDrawnAgainWithoutLayingItOutAgain) {
  ASSERT_TRUE(showAndWait("Harbour Lights"));
  const auto layouts = widget_->textLayouts();
  shapings = 0;
  for (int i = 0; i < 5; ++i) {
    const int before = counter_.paints;
    widget_->update();
    ASSERT_TRUE(pumpUntil([&] { return counter_.paints > before; }));
    // The same text from the model changes nothing either.
    label_->setStringValue("Harbour Lights");
  }
  EXPECT_EQ(shapings, 0) << "a repaint shaped the text again";
  EXPECT_EQ(widget_->textLayouts(), layouts) << "the same text was laid out again";
  // A new text, a new font and a new width are each laid out once.
  ASSERT_TRUE(showAndWait("Nora Vale"));
  EXPECT_EQ(widget_->textLayouts(), layouts + 1);
  EXPECT_GT(shapings, 0) << "HarfBuzz isn't what Qt shapes with: the count above proves nothing";
  QFont font = widget_->font();
  font.setPixelSize(font.pixelSize() + 3);
  widget_->setFont(font);
  EXPECT_EQ(widget_->textLayouts(), layouts + 2);
  widget_->resize(widget_->width() - 10, widget_->height());
  EXPECT_EQ(widget_->textLayouts(), layouts + 3);
}

TEST_F(PanelRepaintTest, TheStatusItemDrawnAgainWithTheSameTitleShapesNothing) {
  QWidget* item = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() &&
        widget->windowTitle() == QLatin1String(platform::qt::FallbackStatusWindow::windowTitle)) {
      item = widget;
    }
  }
  ASSERT_NE(item, nullptr) << "no status item window";
  PaintCounter itemPaints;
  item->installEventFilter(&itemPaints);
  const auto repaint = [&] {
    const int before = itemPaints.paints;
    item->update();
    return pumpUntil([&] { return itemPaints.paints > before; });
  };
  ASSERT_TRUE(repaint());
  shapings = 0;
  for (int i = 0; i < 3; ++i) {
    // The shell's refresh of an unchanged title, then whatever else repaints the item.
    stage_->showTitle("Artist - Title ");
    ASSERT_TRUE(repaint());
  }
  EXPECT_EQ(shapings, 0) << "the unchanged title was laid out again";
  stage_->showTitle("Nora Vale - Harbour Lights ");
  ASSERT_TRUE(repaint());
  EXPECT_GT(shapings, 0) << "a new title was drawn without being laid out";
}

TEST_F(PanelRepaintTest, AClockChangeDrawsTheTimeAloneAndTheScreenShowsNothingOfTheOldOne) {
  PaintCounter panelPaints;
  panelWindow()->installEventFilter(&panelPaints);
  // The screen's pixels (the X server's, not a fresh rendering) against the label drawn anew.
  const auto screenShowsTheLabelAsItIs = [&] {
    const QPoint at = widget_->mapTo(panelWindow(), QPoint(0, 0));
    const QImage onScreen = panelWindow()
                                ->windowHandle()
                                ->screen()
                                ->grabWindow(panelWindow()->winId(), at.x(), at.y(),
                                             widget_->width(), widget_->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
    return onScreen == widget_->grab().toImage().convertToFormat(QImage::Format_RGB32);
  };
  ASSERT_TRUE(showAndWait("10:00:00"));
  // Wide to narrow and back (what a narrow time leaves of a wide one must be cleared), then
  // ticks that change a figure or two of a time as wide as the one before.
  const char* times[] = {"0:01", "00:02", "10:00:03", "-0:04", "88:88:88:88:88",
                         "1",    "00:58", "00:59",    "01:00", "01:01"};
  std::vector<int> widths;
  for (const char* time : times) {
    counter_.areas.clear();
    ASSERT_TRUE(showAndWait(time)) << time;
    int width = 0;
    for (const QRect& area : counter_.areas) {
      width = std::max(width, area.width());
    }
    widths.push_back(width);
    // (A fresh rendering of the label paints all of it: counted above, not here.)
    EXPECT_TRUE(screenShowsTheLabelAsItIs())
        << "the screen still shows some of the time before " << time;
  }
  EXPECT_EQ(panelPaints.paints, 0) << "a change of the label drew the panel under it";
  EXPECT_LT(widths[0], widget_->width() / 2) << "the whole label drawn for a short time";
  // "00:58" to "00:59" redraws one figure; "00:59" to "01:00", three of the five.
  EXPECT_LT(widths[7], widths[6] / 2) << "a tick of the clock drew the whole time again";
  EXPECT_LT(widths[9], widths[8]);
}

TEST_F(PanelRepaintTest, AChangeInABatchIsDrawnWhenTheBatchClosesNotByAnotherTurnOfTheLoop) {
  const int before = counter_.paints;
  {
    const platform::qt::RepaintBatch batch;
    label_->setStringValue("00:07");
    EXPECT_EQ(counter_.paints, before) << "drawn before the batch closed";
  }
  EXPECT_EQ(counter_.paints, before + 1) << "not drawn when the batch closed";

  // The same through a timer of the run loop: drawn before anything posted after it runs.
  int paintsSeenByProbe = -1;
  Probe probe([&] { paintsSeenByProbe = counter_.paints; });
  const auto timer = platform::Timer::scheduledTimer(
      0.01,
      [&] {
        label_->setStringValue("00:08");
        QCoreApplication::postEvent(&probe, new QEvent(QEvent::User));
      },
      false);
  ASSERT_TRUE(pumpUntil([&] { return paintsSeenByProbe >= 0; })) << "the timer never fired";
  EXPECT_EQ(paintsSeenByProbe, before + 2) << "the tick's change waited for the loop";

  // Two labels of one window changed together are both drawn, by the loop.
  PaintCounter titlePaints;
  auto* title = stage_->panel().titleLabel;
  platform::qt::widgetOf(*title)->installEventFilter(&titlePaints);
  {
    const platform::qt::RepaintBatch batch;
    label_->setStringValue("00:09");
    title->setStringValue("Harbour Lights");
  }
  EXPECT_TRUE(pumpUntil([&] { return counter_.paints > before + 2 && titlePaints.paints > 0; }))
      << "a label changed beside another was never drawn";
}

TEST(FigureGlyphsTest, ATimeFromTheKeptGlyphsDrawsExactlyAsQtsOwnLayoutDoes) {
  ASSERT_TRUE(DesktopSession::shared().display().ready());
  const QString times[] = {"00:00", "12:34", "-0:59", "1:02:03", "-10:00:00", "9876543210"};
  int checked = 0;
  for (const QString& family : {QStringLiteral("DejaVu Sans"), QApplication::font().family()}) {
    for (const int pixels : {9, 11, 13, 16, 24}) {
      for (const bool bold : {false, true}) {
        QFont font(family);
        font.setPixelSize(pixels);
        font.setBold(bold);
        const platform::qt::FigureGlyphs kept(font);
        if (!kept.setsExactly()) {
          // Shaped as any text is: nothing to compare.
          EXPECT_NE(family, QStringLiteral("DejaVu Sans")) << pixels << " px";
          continue;
        }
        for (const QString& time : times) {
          EXPECT_TRUE(drawnTime(font, time, &kept) == drawnTime(font, time, nullptr))
              << family.toStdString() << " " << pixels << " px" << (bold ? " bold " : " ")
              << time.toStdString();
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
}

TEST(FigureGlyphsTest, OnlyFiguresAndTheMarksOfATimeAreATime) {
  const struct {
    const char* text;
    bool time;
  } rows[] = {{"12:34", true},        {"-1:02:03", true}, {"", false},
              {"12:34 ", false},      {"1.5", false},     {"Title", false},
              {"\u0661\u0662", false}};
  for (const auto& row : rows) {
    EXPECT_EQ(platform::qt::FigureGlyphs::isFigureText(QString::fromUtf8(row.text)), row.time)
        << row.text;
  }
}

}  // namespace
