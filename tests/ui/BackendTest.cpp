#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Backend.h"
#include "platform/ui/StatusBar.h"

namespace {

// No backend is picked behind the program's back: using the model without one is an error
// that says so, until one is installed.
TEST(UiBackend, WithoutAnInstalledBackendTheModelRefusesToWork) {
  platform::ui::installUiBackend(nullptr);
  try {
    platform::ui::uiBackend();
    FAIL() << "no error without a backend";
  } catch (const std::logic_error& error) {
    EXPECT_NE(std::string(error.what()).find("no UI backend was installed"), std::string::npos)
        << error.what();
  }
  EXPECT_THROW(platform::ui::StatusBar::system().thickness(), std::logic_error);

  platform::ui::installUiBackend(std::make_unique<platform::headless::HeadlessBackend>());
  EXPECT_EQ(platform::ui::uiBackend().name(), "headless");
  platform::ui::installUiBackend(nullptr);
}

}  // namespace
