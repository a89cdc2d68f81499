#pragma once

#include <QPushButton>

#include "WidgetPeers.h"
#include "platform/ui/Button.h"

namespace platform::qt {

// A flat push button showing the model button's glyph or text (never markup, never a
// mnemonic) and/or image; a click is the user's click on the model button.
class ButtonWidget final : public QPushButton {
 public:
  ButtonWidget(platform::ui::Button& button, QWidget* parent);
};

class ButtonPeer final : public WidgetPeer {
 public:
  ButtonPeer(platform::ui::Button& button, ButtonWidget* widget);

 private:
  void updateContent() override;
  platform::ui::Button& button_;
  ButtonWidget* widget_;
};

}  // namespace platform::qt
