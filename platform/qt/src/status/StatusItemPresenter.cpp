#include "status/StatusItemPresenter.h"

#include <QCoreApplication>

namespace platform::qt {

void StatusButtonPeer::viewChanged(platform::ui::View&, platform::ui::ViewChange change) {
  auto* presenter = presenter_.get();
  if (!presenter) {
    return;
  }
  if (change == platform::ui::ViewChange::Frame) {
    presenter->frameChanged();
  } else if (change == platform::ui::ViewChange::Layer) {
    // Every real change has been drawn as it came; the shell asks on each refresh regardless.
  } else {
    presenter->contentChanged();
  }
}

StatusWindowPeer::~StatusWindowPeer() {
  // Without the application, deleting a widget touches freed state; the process is ending.
  if (presenter_.object() && QCoreApplication::instance()) {
    delete presenter_.object();
  }
}

void StatusWindowPeer::viewChanged(platform::ui::View&, platform::ui::ViewChange) {
  if (auto* presenter = presenter_.get()) {
    presenter->frameChanged();
  }
}

}  // namespace platform::qt
