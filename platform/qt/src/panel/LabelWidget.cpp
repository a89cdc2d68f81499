#include "panel/LabelWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLine>
#include <cmath>
#include <limits>

#include "panel/FocusRing.h"
#include "platform/ui/Event.h"

namespace platform::qt {

LabelWidget::LabelWidget(platform::ui::TextField& field, QWidget* parent)
    : QLabel(parent), field_(field) {
  // Texts come from the player: never rich text, whatever they look like.
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFocusPolicy(Qt::NoFocus);
}

void LabelWidget::setFullText(const DisplayText& text) {
  if (text.cut == fullText_.cut && text.text == fullText_.text) {
    return;
  }
  fullText_ = text;
  elide();
}

void LabelWidget::setActionable(bool actionable) {
  setFocusPolicy(actionable ? Qt::TabFocus : Qt::NoFocus);
  // Its text inside its focus ring, not under it.
  const int inset = actionable ? focusRingInset : 0;
  setContentsMargins(inset, 0, inset, 0);
  elide();
  setCursor(actionable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void LabelWidget::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void LabelWidget::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // Another font fits another length of the text.
  if (event->type() == QEvent::FontChange) {
    elide();
  }
}

void LabelWidget::elide() {
  ++textLayouts_;
  const QString ellipsis(QChar(0x2026));
  const QString& whole = fullText_.text;
  const QString candidate = fullText_.cut ? whole + ellipsis : whole;
  // One shaping decides whether the text fits and is what the paint draws; only a text too
  // wide for the label is shaped again, elided.
  layOut(candidate);
  QString shown = candidate;
  qreal widest = 0.0;
  for (int i = 0; i < layout_.lineCount(); ++i) {
    widest = qMax(widest, layout_.lineAt(i).naturalTextWidth());
  }
  // Inside the margins, which keep the text clear of the focus ring.
  const int room = contentsRect().width();
  if (widest > room) {
    shown = fontMetrics().elidedText(candidate, Qt::ElideRight, room);
    layOut(shown);
  }
  if (shown != text()) {
    setText(shown);
  }
  // A screen reader reads the text, not its elided form. A label's own text is its name, so a
  // name of its own only while the text is cut: setting one tells the accessibility bridge
  // again, and the clock's labels would do so on every tick.
  if (field_.accessibilityLabel().empty()) {
    const QString name = shown == candidate ? QString() : candidate;
    if (accessibleName() != name) {
      setAccessibleName(name);
    }
  }
  // Tool tips take markup for rich text when they see some: escaped, the text shows as it is.
  const QString tip = shown == whole
                          ? QString()
                          : QStringLiteral("<qt>%1%2</qt>")
                                .arg(whole.toHtmlEscaped(), fullText_.cut ? ellipsis : QString());
  if (tip != toolTip()) {
    setToolTip(tip);
  }
}

void LabelWidget::layOut(const QString& shown) {
  layout_.clearLayout();
  layout_.setText(shown);
  layout_.setFont(font());
  layout_.setCacheEnabled(true);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout_.setTextOption(option);
  // Plain text: a line break in it starts a line, as a label shows it.
  qreal y = 0.0;
  layout_.beginLayout();
  for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4.0);
    line.setPosition(QPointF(0.0, y));
    y += line.height();
  }
  layout_.endLayout();
}

void LabelWidget::press() {
  const auto frame = field_.frameInWindow();
  const platform::ui::Point location{frame.minX() + frame.size.width / 2.0,
                                     frame.minY() + frame.size.height / 2.0};
  field_.mouseDown(
      platform::ui::Event(platform::ui::EventType::LeftMouseDown, location, field_.window()));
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

void LabelWidget::keyPressEvent(QKeyEvent* event) {
  if (isPressKey(*event) && focusPolicy() != Qt::NoFocus) {
    press();
    return;
  }
  QLabel::keyPressEvent(event);
}

void LabelWidget::paintEvent(QPaintEvent*) {
  // Drawn from the layout made when the text last changed (QLabel's own paint shapes the text
  // anew each time).
  QPainter painter(this);
  const QRectF area = contentsRect();
  qreal textHeight = 0.0;
  if (const int lines = layout_.lineCount(); lines > 0) {
    const QTextLine last = layout_.lineAt(lines - 1);
    textHeight = last.position().y() + last.height();
  }
  // The block centred vertically, each line aligned on its own, as QLabel aligns them.
  const qreal top = std::round(area.top() + (area.height() - textHeight) / 2.0);
  painter.setPen(palette().color(foregroundRole()));
  painter.setClipRect(area);
  for (int i = 0; i < layout_.lineCount(); ++i) {
    const QTextLine line = layout_.lineAt(i);
    qreal x = area.left();
    if (alignment() & Qt::AlignHCenter) {
      x += (area.width() - line.naturalTextWidth()) / 2.0;
    } else if (alignment() & Qt::AlignRight) {
      x += area.width() - line.naturalTextWidth();
    }
    line.draw(&painter, QPointF(std::round(x), top));
  }
  if (hasFocus()) {
    paintFocusRing(*this);
  }
}

LabelPeer::LabelPeer(platform::ui::TextField& field, LabelWidget* widget,
                     AttachWidgets attachSubview)
    : WidgetPeer(field, widget, attachSubview), field_(field), widget_(widget) {}

void LabelPeer::updateContent() {
  // Each property only when it differs from what the widget has: a font or palette set again
  // unchanged still makes Qt lay the label out anew.
  QFont font = widget_->font();
  font.setPixelSize(qMax(1, qRound(field_.fontSize())));
  font.setBold(field_.isBold());
  if (font != widget_->font()) {
    widget_->setFont(font);
  }
  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
  switch (field_.alignment()) {
    case platform::ui::TextAlignment::Left:
      break;
    case platform::ui::TextAlignment::Center:
      alignment = Qt::AlignHCenter | Qt::AlignVCenter;
      break;
    case platform::ui::TextAlignment::Right:
      alignment = Qt::AlignRight | Qt::AlignVCenter;
      break;
  }
  if (alignment != widget_->alignment()) {
    widget_->setAlignment(alignment);
  }
  updateColor();
  const bool actionable = !field_.action().empty();
  if (actionable != (widget_->focusPolicy() != Qt::NoFocus)) {
    widget_->setActionable(actionable);
  }
  widget_->setFullText(displayPrefix(field_.stringValue(), LabelWidget::shownBytes));
}

void LabelPeer::updateColor() {
  const auto& color = field_.textColor();
  if (colorApplied_ && color == appliedColor_) {
    return;
  }
  colorApplied_ = true;
  appliedColor_ = color;
  // Only the colour the model sets is the label's own; every other role, and the text colour
  // when the model sets none, comes from the theme, and follows it when it changes.
  QPalette palette;
  // The model's grey is the placeholders' ("Artist", "Title"): the theme's placeholder role,
  // a grey that reads on its window in light and dark alike.
  const bool placeholder = color && *color == platform::ui::Color::gray();
  widget_->setForegroundRole(placeholder ? QPalette::PlaceholderText : QPalette::WindowText);
  if (color && !placeholder) {
    palette.setColor(
        QPalette::WindowText,
        QColor::fromRgbF(static_cast<float>(color->red), static_cast<float>(color->green),
                         static_cast<float>(color->blue), static_cast<float>(color->alpha)));
  }
  widget_->setPalette(palette);
}

}  // namespace platform::qt
