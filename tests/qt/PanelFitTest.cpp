// A panel taller than its screen allows gives up artwork first, and gets it back on a roomier
// screen.
#include <gtest/gtest.h>

#include <memory>

#include "panel/PanelFit.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TextField.h"

namespace {

using platform::qt::PanelFit;
using platform::ui::makeRect;
using platform::ui::Rect;

// Checks how a view tree is fitted under a height limit by shrinking its artwork. The fixture
// builds a 300 x 420 panel whose header lies above the artwork and whose title and button lie
// below it. Each test passes that tree and a limit to the fit, then compares the returned size and
// the frames left in the views.
class PanelFitTest : public ::testing::Test {
 protected:
  // The header is added after the artwork yet has to stay put, so a view's place on the panel
  // decides what moves, not its order among the subviews.
  PanelFitTest() {
    content->addSubview(artwork);
    content->addSubview(header);
    content->addSubview(title);
    content->addSubview(button);
  }
  std::shared_ptr<platform::ui::View> content =
      std::make_shared<platform::ui::View>(makeRect(0, 0, 300, 420));
  std::shared_ptr<platform::ui::View> header =
      std::make_shared<platform::ui::TextField>(makeRect(0, 0, 300, 16));  // beside the art
  std::shared_ptr<platform::ui::View> artwork =
      std::make_shared<platform::ui::ImageView>(makeRect(20, 20, 260, 260));
  std::shared_ptr<platform::ui::View> title =
      std::make_shared<platform::ui::TextField>(makeRect(20, 292, 260, 20));
  std::shared_ptr<platform::ui::View> button =
      std::make_shared<platform::ui::View>(makeRect(128, 380, 44, 32));
  PanelFit fit;
};

TEST_F(PanelFitTest, ARoomyScreenKeepsTheLayout) {
  const auto size = fit.fit(*content, 800.0);
  EXPECT_EQ(size.height, 420.0);
  EXPECT_EQ(artwork->frame(), makeRect(20, 20, 260, 260));
  EXPECT_EQ(button->frame(), makeRect(128, 380, 44, 32));
}

TEST_F(PanelFitTest, AShortScreenShrinksTheArtworkFirstAndMovesTheRestUp) {
  // 400 points at scale 2 on 1280 x 800, less the item and the gaps.
  const auto size = fit.fit(*content, 360.0);
  EXPECT_EQ(size.height, 360.0);
  EXPECT_EQ(size.width, 300.0);
  // The limit is 60 below 420: the side drops from 260 to 200, and half of those 60 points move x
  // from 20 to 50.
  EXPECT_EQ(artwork->frame(), makeRect(50, 20, 200, 200)) << "square, centred, 60 shorter";
  EXPECT_EQ(title->frame(), makeRect(20, 232, 260, 20));
  EXPECT_EQ(button->frame(), makeRect(128, 320, 44, 32));
  EXPECT_EQ(header->frame(), makeRect(0, 0, 300, 16)) << "above the artwork: unmoved";

  // Back on a roomy screen: the interface's layout again.
  EXPECT_EQ(fit.fit(*content, 1000.0).height, 420.0);
  // The same fit object gets the same views again, so it has to work from the first frames, not
  // from the shrunk 200-point ones.
  EXPECT_EQ(artwork->frame(), makeRect(20, 20, 260, 260));
  EXPECT_EQ(button->frame(), makeRect(128, 380, 44, 32));
}

TEST_F(PanelFitTest, TheArtworkShrinksNoFurtherThanItsMinimum) {
  const auto size = fit.fit(*content, 100.0);
  EXPECT_EQ(artwork->frame().size.height, PanelFit::minimumArtworkSide);
  // Reaching 100 would take 320 points off a 260-point artwork, so the returned height may exceed
  // the limit.
  EXPECT_EQ(size.height, 420.0 - (260.0 - PanelFit::minimumArtworkSide));
}

}  // namespace
