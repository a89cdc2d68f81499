#include "platform/ui/Backend.h"

#include <stdexcept>

namespace platform::ui {

namespace {
std::unique_ptr<UiBackend>& installed() {
  static std::unique_ptr<UiBackend> backend;
  return backend;
}
}  // namespace

UiBackend::~UiBackend() = default;

InstanceClaim UiBackend::claimInstance(const std::string&, std::vector<InstanceCommand>,
                                       std::function<void(InstanceClaim)>) {
  return InstanceClaim::Unavailable;
}

bool UiBackend::statusItemsHaveMenus() const {
  return false;
}

void installUiBackend(std::unique_ptr<UiBackend> backend) {
  installed() = std::move(backend);
}

UiBackend& uiBackend() {
  auto& backend = installed();
  if (!backend) {
    // No default: a program or test that forgot to pick one would run on the wrong surfaces.
    throw std::logic_error("no UI backend was installed (platform::ui::installUiBackend)");
  }
  return *backend;
}

}  // namespace platform::ui
