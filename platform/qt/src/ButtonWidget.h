#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

#include "WidgetPeers.h"
#include "platform/ui/Button.h"

namespace platform::qt {

// A flat push button showing the model button's glyph or text (never markup, never a
// mnemonic) and/or image; a click is the user's click on the model button. Its image is a
// template, as the status item's is: drawn in the button's text colour, so it reads in light
// and dark themes and follows a change of theme.
class ButtonWidget final : public QPushButton {
 public:
  ButtonWidget(platform::ui::Button& button, QWidget* parent);
  // A null image removes the icon.
  void setTemplateImage(const QImage& image, QSize pointSize);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTemplateImage();
  QImage templateImage_;
  QColor ink_;  // the colour templateImage_ is drawn in now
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
