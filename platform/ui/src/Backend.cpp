#include "platform/ui/Backend.h"

#include "platform/headless/HeadlessBackend.h"

namespace platform::ui {

namespace {
std::unique_ptr<UiBackend>& installed() {
  static std::unique_ptr<UiBackend> backend;
  return backend;
}
}  // namespace

UiBackend::~UiBackend() = default;

InstanceClaim UiBackend::claimInstance(const std::string&, std::vector<InstanceCommand>) {
  return InstanceClaim::Unavailable;
}

void installUiBackend(std::unique_ptr<UiBackend> backend) {
  installed() = std::move(backend);
}

UiBackend& uiBackend() {
  auto& backend = installed();
  if (!backend) {
    backend = std::make_unique<headless::HeadlessBackend>();
  }
  return *backend;
}

}  // namespace platform::ui
