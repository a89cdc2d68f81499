#include "panel/ButtonWidget.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGraphicsEffect>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>

#include "panel/FocusRing.h"
#include "platform/Resources.h"
#include "shared/ImageConversion.h"

namespace platform::qt {

namespace {

// A literal '&' in a push button's text would turn the next character into a shortcut.
QString withoutMnemonics(const std::string& title) {
  return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

void loadSymbolFont() {
  static const bool loaded = [] {
    const auto path = platform::resourcePath("MelobarSymbols.ttf");
    return path && QFontDatabase::addApplicationFont(QString::fromStdString(path->string())) >= 0;
  }();
  (void)loaded;
}

ButtonWidget::ButtonWidget(platform::ui::Button& button, QWidget* parent) : QPushButton(parent) {
  loadSymbolFont();
  setFlat(true);
  // Tab reaches the button; a click doesn't move the keyboard to it.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  applyStyleSheet();
  connect(this, &QPushButton::clicked, this, [&button] { button.performClick(); });
}

void ButtonWidget::setTemplateImage(const QImage& image, QSize pointSize) {
  templateImage_ = image;
  if (!image.isNull()) {
    setIconSize(pointSize);
  }
  applyTemplateImage();
}

void ButtonWidget::paintEvent(QPaintEvent* event) {
  // A styled button hears of no change of theme, but its window repaints with the new colours:
  // the symbol takes the window's text colour then, before it is drawn.
  const QColor windowInk = window()->palette().color(QPalette::WindowText);
  if (windowInk != sheetInk_) {
    applyStyleSheet();
  }
  if (!templateImage_.isNull() && windowInk != ink_) {
    applyTemplateImage();
  }
  QPushButton::paintEvent(event);
  if (hasFocus()) {
    paintFocusRing(*this);
  }
}

void ButtonWidget::applyStyleSheet() {
  // The theme's colours written out: a sheet's palette() names are read once, when the sheet
  // is applied, and a styled button hears of no change of theme.
  const QPalette& colours = window()->palette();
  const QString sheet =
      QStringLiteral(
          "QPushButton { border: none; border-radius: 8px; padding: 0px; background: transparent;"
          " color: %1; }"
          "QPushButton:hover { background: %2; }"
          "QPushButton:pressed { background: %3; }")
          .arg(colours.color(QPalette::WindowText).name(), colours.color(QPalette::Midlight).name(),
               colours.color(QPalette::Mid).name());
  sheetInk_ = colours.color(QPalette::WindowText);
  if (sheet != styleSheet()) {
    setStyleSheet(sheet);
  }
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
  // Space is the push button's own; Return and Enter press it too, as in a dialog.
  if (isPressKey(*event) && event->key() != Qt::Key_Space) {
    if (!event->isAutoRepeat()) {
      click();
    }
    return;
  }
  QPushButton::keyPressEvent(event);
}

// A hover button is transparent until the pointer is over it; the keyboard on it shows it too,
// or its focus ring would be invisible.
void ButtonWidget::focusInEvent(QFocusEvent* event) {
  if (QGraphicsEffect* effect = graphicsEffect()) {
    effect->setEnabled(false);
  }
  QPushButton::focusInEvent(event);
}

void ButtonWidget::focusOutEvent(QFocusEvent* event) {
  if (QGraphicsEffect* effect = graphicsEffect()) {
    effect->setEnabled(true);
  }
  QPushButton::focusOutEvent(event);
}

void ButtonWidget::applyTemplateImage() {
  if (templateImage_.isNull()) {
    setIcon(QIcon());
    return;
  }
  ink_ = window()->palette().color(QPalette::WindowText);
  QPixmap pixmap = QPixmap::fromImage(tinted(templateImage_, ink_));
  pixmap.setDevicePixelRatio(templateImage_.devicePixelRatio());
  setIcon(QIcon(pixmap));
}

ButtonPeer::ButtonPeer(platform::ui::Button& button, ButtonWidget* widget,
                       AttachWidgets attachSubview)
    : WidgetPeer(button, widget, attachSubview), button_(button), widget_(widget) {}

void ButtonPeer::updateContent() {
  const QString text = withoutMnemonics(button_.title());
  // Glyph buttons read best with the glyph about half the button's height; words stay small.
  QFont font = widget_->font();
  const double height = button_.frame().size.height;
  const bool glyph = text.size() <= 4;
  font.setPixelSize(glyph ? qBound(11, qRound(height * 0.5), 28) : 13);
  // The symbol font has only the panel's signs: every other character comes from the theme's.
  font.setFamilies(
      {QString::fromLatin1(ButtonWidget::symbolFamily), QApplication::font().family()});
  if (font != widget_->font()) {
    widget_->setFont(font);
  }
  if (text != widget_->text()) {
    widget_->setText(text);
  }
  updateImage();
  widget_->setEnabled(button_.isEnabled());
}

void ButtonPeer::updateImage() {
  const std::shared_ptr<Image>& image = button_.image();
  const double ratio = widget_->devicePixelRatioF();
  if (imageApplied_ && image == appliedImage_ && ratio == appliedRatio_) {
    return;
  }
  imageApplied_ = true;
  appliedImage_ = image;
  appliedRatio_ = ratio;
  if (image) {
    const Image& variant = variantFor(*image, ratio);
    QImage picture = toQImage(variant);
    picture.setDevicePixelRatio(variant.scale() > 0.0 ? variant.scale() : 1.0);
    widget_->setTemplateImage(picture, pointSize(*image).toSize());
  } else {
    widget_->setTemplateImage(QImage(), QSize());
  }
}

}  // namespace platform::qt
