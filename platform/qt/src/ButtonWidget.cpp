#include "ButtonWidget.h"

#include <QIcon>
#include <QPixmap>

#include "ImageConversion.h"

namespace platform::qt {

namespace {

// A literal '&' in a push button's text would turn the next character into a shortcut.
QString withoutMnemonics(const std::string& title) {
  return QString::fromStdString(title).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

ButtonWidget::ButtonWidget(platform::ui::Button& button, QWidget* parent) : QPushButton(parent) {
  setFlat(true);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  setStyleSheet(QStringLiteral(
      "QPushButton { border: none; border-radius: 8px; padding: 0px; background: transparent;"
      " color: palette(window-text); }"
      "QPushButton:hover { background: palette(midlight); }"
      "QPushButton:pressed { background: palette(mid); }"));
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
  if (!templateImage_.isNull() && window()->palette().color(QPalette::WindowText) != ink_) {
    applyTemplateImage();
  }
  QPushButton::paintEvent(event);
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

ButtonPeer::ButtonPeer(platform::ui::Button& button, ButtonWidget* widget)
    : WidgetPeer(button, widget), button_(button), widget_(widget) {}

void ButtonPeer::updateContent() {
  const QString text = withoutMnemonics(button_.title());
  // Glyph buttons read best with the glyph about half the button's height; words stay small.
  QFont font = widget_->font();
  const double height = button_.frame().size.height;
  const bool glyph = text.size() <= 4;
  font.setPixelSize(glyph ? qBound(11, qRound(height * 0.5), 28) : 13);
  widget_->setFont(font);
  widget_->setText(text);
  if (const auto& image = button_.image()) {
    const Image& variant = variantFor(*image, widget_->devicePixelRatioF());
    QImage picture = toQImage(variant);
    picture.setDevicePixelRatio(variant.scale() > 0.0 ? variant.scale() : 1.0);
    widget_->setTemplateImage(picture, pointSize(*image).toSize());
  } else {
    widget_->setTemplateImage(QImage(), QSize());
  }
  widget_->setEnabled(button_.isEnabled());
}

}  // namespace platform::qt
