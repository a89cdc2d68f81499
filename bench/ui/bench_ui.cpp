#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "platform/Resources.h"
#include "platform/RunLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TrackingArea.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

namespace {

// Takes every outlet and action of the panel's file, so that nothing is reported.
class PanelController : public ViewController {
 public:
  PanelController() : ViewController(std::nullopt, nullptr) {
    for (const char* outlet : {"artworkImageView", "artistLabel", "titleLabel", "positionSlider",
                               "leftTime", "rightTime", "playerStateButton"}) {
      registerOutlet(outlet, [](const std::shared_ptr<View>&) {});
    }
    for (const char* action : {"positionSliderAction:", "toggleRightTime:", "goLeft:",
                               "togglePlay:", "goRight:", "quit:"}) {
      registerAction(action, [](platform::Object*) {});
    }
  }
};

class HoverButton : public Button {
 public:
  explicit HoverButton(const Coder& coder) : Button(coder) {
    addTrackingArea(std::make_shared<TrackingArea>(
        bounds(), TrackingMouseEnteredAndExited | TrackingActiveAlways, this));
  }
  void mouseEntered(const Event&) override { setAlphaValue(1.0); }
  void mouseExited(const Event&) override { setAlphaValue(0.0); }
};

std::string panelText() {
  std::ifstream in(MELOBAR_PANEL_INTERFACE);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void setUp() {
  static const bool done = [] {
    InterfaceLoader::registerClass(
        "CustomButton", [](const Coder& coder) { return std::make_shared<HoverButton>(coder); });
    platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>());
    // The panel's images, as the program names its folder.
    platform::setResourceFolder(MELOBAR_DATA_SUBDIR);
    return true;
  }();
  static_cast<void>(done);
}

// The panel's interface, parsed, checked and built; once per launch in the program.
void BM_LoadPanelInterface(benchmark::State& state) {
  setUp();
  const std::string text = panelText();
  PanelController controller;
  for (auto _ : state) {
    auto root = InterfaceLoader::loadFromString(text, controller, "ViewController.ui");
    benchmark::DoNotOptimize(root);
  }
}
BENCHMARK(BM_LoadPanelInterface);

// One pointer move over the open panel, crossing a hover button's area every other move: what
// each motion event of the desktop costs on the main thread.
void BM_PointerMoveOverPanel(benchmark::State& state) {
  setUp();
  PanelController controller;
  auto root = InterfaceLoader::loadFromString(panelText(), controller, "ViewController.ui");
  Window window(makeRect(0, 0, 300, 420));
  window.setContentView(root);
  window.setVisible(true);
  bool inside = false;
  for (auto _ : state) {
    window.pointerMoved(inside ? Point{96, 396} : Point{150, 150});
    inside = !inside;
  }
}
BENCHMARK(BM_PointerMoveOverPanel);

// A redraw of the status item's text: measuring and laying out the bar.
void BM_StatusItemTitle(benchmark::State& state) {
  setUp();
  installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
  auto item = StatusBar::system().statusItemWithLength(VariableStatusItemLength);
  bool flip = false;
  for (auto _ : state) {
    item->setTitle(flip ? "Nora Vale - Harbour Lights " : "Nora Vale - Paper Moon ");
    flip = !flip;
  }
}
BENCHMARK(BM_StatusItemTitle);

}  // namespace
