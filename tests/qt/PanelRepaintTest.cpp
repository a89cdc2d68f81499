// What a panel repaint costs on the X display: no round trip to the server, and an unchanged
// label drawn again without being laid out again. The clock label changes once a second while
// the panel is open; each change must cost a small repaint and nothing more.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <memory>

#include "DesktopSession.h"
#include "DesktopStage.h"
#include "Watchdog.h"
#include "panel/LabelWidget.h"
#include "panel/PanelWindow.h"
#include "panel/WidgetPeers.h"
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

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    paints += event->type() == QEvent::Paint ? 1 : 0;
    return false;
  }
  int paints = 0;
};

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

}  // namespace
