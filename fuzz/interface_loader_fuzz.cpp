// Any text into the interface loader: no crash, no leak, no hang, and a tree only when every
// link in it is sound. Seed corpus: Melobar/resources/*.ui. `make fuzz` runs it
// (scripts/run-fuzz.sh).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/InterfaceLoader.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace {

class FuzzController : public platform::ui::ViewController {
 public:
  FuzzController() : ViewController(std::nullopt, nullptr) {
    registerOutlet("label", label);
    registerOutlet("slider", slider);
    registerAction("go:", [](platform::Object*) {});
  }
  platform::ui::TextField* label = nullptr;
  platform::ui::Slider* slider = nullptr;
};

// Every subview points back at its superview, and nothing is in a window yet.
void checkTree(const platform::ui::View& view, int depth) {
  if (depth > 64 || view.window() != nullptr) {
    std::abort();
  }
  for (const auto& subview : view.subviews()) {
    if (subview->superview() != &view || subview->nextResponder() != &view) {
      std::abort();
    }
    checkTree(*subview, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loader's diagnostics would drown the fuzzer's own output.
  std::cerr.rdbuf(nullptr);
  platform::ui::InterfaceLoader::registerClass("Hover", [](const platform::ui::Coder& coder) {
    return std::make_shared<platform::ui::Button>(coder);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzController controller;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto root = platform::ui::InterfaceLoader::loadFromString(text, controller, "fuzz.ui");
  if (root) {
    checkTree(*root, 0);
  } else if (controller.label != nullptr || controller.slider != nullptr) {
    std::abort();  // an outlet into a tree that was thrown away
  }
  return 0;
}
