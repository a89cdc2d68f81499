#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/RunLoop.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/ui/Application.h"
#include "platform/ui/Backend.h"

// Every UI test runs on a manual clock and a fresh headless backend that prints its status
// lines into `statusLines`.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop = dynamic_cast<platform::ManualEventLoop*>(
        platform::RunLoop::main().install(std::make_unique<platform::ManualEventLoop>()));
    platform::ui::installUiBackend(
        std::make_unique<platform::headless::HeadlessBackend>(&statusLines));
    platform::ui::Application::shared().setDelegate(nullptr);
  }
  void TearDown() override {
    platform::ui::Application::shared().setDelegate(nullptr);
    platform::ui::installUiBackend(nullptr);
  }

  std::ostringstream statusLines;
  platform::ManualEventLoop* loop = nullptr;
};
