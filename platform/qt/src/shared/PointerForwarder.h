#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "platform/ui/Window.h"

namespace platform::qt {

// Feeds the pointer's moves over a top-level widget (and all its children) into the model
// window, so tracking areas see the pointer enter and leave whatever application is active.
// Mouse tracking is on everywhere in the window, so moves arrive without a button held.
class PointerForwarder final : public QObject {
 public:
  PointerForwarder(QWidget& topLevel, platform::ui::Window& window);
  ~PointerForwarder() override;

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> topLevel_;
  platform::ui::Window& window_;
};

}  // namespace platform::qt
