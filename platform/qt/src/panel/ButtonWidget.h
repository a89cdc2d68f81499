#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>
#include <memory>

#include "panel/WidgetPeer.h"
#include "platform/Image.h"
#include "platform/ui/Button.h"

namespace platform::qt {

// A flat push button showing the model button's glyph or text (never markup, never a
// mnemonic) and/or image; a click, or Space or Enter while it has the keyboard, is the user's
// click on the model button. Its glyphs come from the program's symbol font first, so the
// panel's signs share one size and weight whatever the system's fonts are. Its image is a
// template, as the status item's is: drawn in the button's text colour, so it reads in light
// and dark themes and follows a change of theme.
class ButtonWidget final : public QPushButton {
 public:
  // The family of Melobar/resources/MelobarSymbols.ttf.
  static constexpr const char* symbolFamily = "Melobar Symbols";

  ButtonWidget(platform::ui::Button& button, QWidget* parent);
  // A null image removes the icon.
  void setTemplateImage(const QImage& image, QSize pointSize);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void applyTemplateImage();
  void applyStyleSheet();
  QImage templateImage_;
  QColor ink_;       // the colour templateImage_ is drawn in now
  QColor sheetInk_;  // the text colour of the style sheet applied now
};

class ButtonPeer final : public WidgetPeer {
 public:
  ButtonPeer(platform::ui::Button& button, ButtonWidget* widget, AttachWidgets attachSubview);

 private:
  void updateContent() override;
  void updateImage();
  platform::ui::Button& button_;
  ButtonWidget* widget_;
  bool imageApplied_ = false;
  std::shared_ptr<Image> appliedImage_;
  double appliedRatio_ = 0.0;
};

// Makes the program's symbol font known to Qt (once; later calls do nothing).
void loadSymbolFont();

}  // namespace platform::qt
