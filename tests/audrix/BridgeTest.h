#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "RecordingScriptService.h"
#include "ScopedScriptService.h"

// Every bridge test talks to a recording fake player, installed for the test and removed after.
class BridgeTest : public ::testing::Test {
 protected:
  RecordingScriptService& player() { return *service_; }
  std::vector<std::string> commands() const { return service_->commands(); }

 private:
  ScopedScriptService<RecordingScriptService> service_{std::make_shared<RecordingScriptService>()};
};
