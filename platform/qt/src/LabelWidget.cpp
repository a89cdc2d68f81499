#include "LabelWidget.h"

#include <QMouseEvent>

#include "platform/ui/Event.h"

namespace platform::qt {

LabelWidget::LabelWidget(platform::ui::TextField& field, QWidget* parent)
    : QLabel(parent), field_(field) {
  // Texts come from the player: never rich text, whatever they look like.
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
}

void LabelWidget::setFullText(const QString& text) {
  fullText_ = text;
  elide();
}

void LabelWidget::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void LabelWidget::elide() {
  const QString shown = fontMetrics().elidedText(fullText_, Qt::ElideRight, width());
  setText(shown);
  // Tool tips take markup for rich text when they see some: escaped, the text shows as it is.
  setToolTip(shown == fullText_ ? QString()
                                : QStringLiteral("<qt>%1</qt>").arg(fullText_.toHtmlEscaped()));
}

void LabelWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QLabel::mousePressEvent(event);
    return;
  }
  const QPointF local = event->position();
  const auto frame = field_.frameInWindow();
  const platform::ui::Point location{frame.minX() + local.x(), frame.minY() + local.y()};
  field_.mouseDown(
      platform::ui::Event(platform::ui::EventType::LeftMouseDown, location, field_.window()));
}

LabelPeer::LabelPeer(platform::ui::TextField& field, LabelWidget* widget)
    : WidgetPeer(field, widget), field_(field), widget_(widget) {}

void LabelPeer::updateContent() {
  QFont font = widget_->font();
  font.setPixelSize(qMax(1, qRound(field_.fontSize())));
  font.setBold(field_.isBold());
  widget_->setFont(font);
  switch (field_.alignment()) {
    case platform::ui::TextAlignment::Left:
      widget_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      break;
    case platform::ui::TextAlignment::Center:
      widget_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      break;
    case platform::ui::TextAlignment::Right:
      widget_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      break;
  }
  // Only the colour the model sets is the label's own; every other role, and the text colour
  // when the model sets none, comes from the theme, and follows it when it changes.
  QPalette palette;
  if (const auto& color = field_.textColor()) {
    palette.setColor(
        QPalette::WindowText,
        QColor::fromRgbF(static_cast<float>(color->red), static_cast<float>(color->green),
                         static_cast<float>(color->blue), static_cast<float>(color->alpha)));
  }
  widget_->setPalette(palette);
  widget_->setCursor(field_.action().empty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  widget_->setFullText(QString::fromStdString(field_.stringValue()));
}

}  // namespace platform::qt
