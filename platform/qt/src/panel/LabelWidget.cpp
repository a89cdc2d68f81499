#include "panel/LabelWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLine>
#include <QtMath>
#include <cmath>
#include <limits>
#include <utility>

#include "panel/FocusRing.h"
#include "panel/RepaintBatch.h"
#include "platform/ui/Event.h"

namespace platform::qt {

LabelWidget::LabelWidget(platform::ui::TextField& field, QWidget* parent)
    : QLabel(parent), field_(field) {
  // Texts come from the player: never rich text, whatever they look like.
  setTextFormat(Qt::PlainText);
  setTextInteractionFlags(Qt::NoTextInteraction);
  setFocusPolicy(Qt::NoFocus);
  // It paints its whole area itself, so a change of its text redraws only the label, not the
  // panel under it.
  setAttribute(Qt::WA_OpaquePaintEvent);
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
    figures_.reset();
    overhang_.reset();
    elide();
  }
}

void LabelWidget::elide() {
  ++textLayouts_;
  const QString ellipsis(QChar(0x2026));
  const QString& whole = fullText_.text;
  const QString candidate = fullText_.cut ? whole + ellipsis : whole;
  // Taken, not copied: the layout below sets the new one.
  const std::optional<FigureGlyphs::Line> figuresBefore = std::exchange(figureLine_, std::nullopt);
  // One shaping decides whether the text fits and is what the paint draws; only a text too
  // wide for the label is shaped again, elided.
  layOut(candidate);
  QString shown = candidate;
  qreal widest = 0.0;
  for (int i = 0; i < lineCount(); ++i) {
    widest = qMax(widest, lineWidth(i));
  }
  // Inside the margins, which keep the text clear of the focus ring.
  const int room = contentsRect().width();
  if (widest > room) {
    shown = fontMetrics().elidedText(candidate, Qt::ElideRight, room);
    layOut(shown);
  }
  // Only where the old text and the new one lie is drawn again (QLabel's setText would redraw
  // the whole label, and ask the panel to lay itself out again).
  if (shown != shown_) {
    const QString before = std::exchange(shown_, shown);
    const std::optional<QRect> figures =
        figuresBefore ? changedFigures(*figuresBefore, before) : std::nullopt;
    RepaintBatch::request(*this, figures ? *figures : drawnBox_ | textBox());
  }
  // A screen reader reads the whole text, not its elided form.
  if (field_.accessibilityLabel().empty() && accessibleName() != candidate) {
    setAccessibleName(candidate);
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
  // A time is set from glyphs kept for the font, when the font sets them as Qt would.
  if (FigureGlyphs::isFigureText(shown)) {
    if (!figures_) {
      figures_.emplace(font());
    }
    if (figures_->setsExactly()) {
      layout_.clearLayout();
      figureLine_ = figures_->set(shown);
      return;
    }
  }
  figureLine_.reset();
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

int LabelWidget::lineCount() const {
  return figureLine_ ? 1 : layout_.lineCount();
}

qreal LabelWidget::lineWidth(int line) const {
  return figureLine_ ? figureLine_->width : layout_.lineAt(line).naturalTextWidth();
}

QPointF LabelWidget::lineOrigin(int line) const {
  const QRectF area = contentsRect();
  qreal textHeight = 0.0;
  if (figureLine_) {
    textHeight = figureLine_->height;
  } else if (const int lines = layout_.lineCount(); lines > 0) {
    const QTextLine last = layout_.lineAt(lines - 1);
    textHeight = last.position().y() + last.height();
  }
  // The block centred vertically, each line aligned on its own, as QLabel aligns them.
  const qreal top = std::round(area.top() + (area.height() - textHeight) / 2.0);
  qreal x = area.left();
  if (alignment() & Qt::AlignHCenter) {
    x += (area.width() - lineWidth(line)) / 2.0;
  } else if (alignment() & Qt::AlignRight) {
    x += area.width() - lineWidth(line);
  }
  return {std::round(x), top};
}

const QMargins& LabelWidget::overhang() const {
  if (figureLine_) {
    return figures_->overhang();
  }
  if (!overhang_) {
    const QFontMetrics metrics = fontMetrics();
    overhang_ = QMargins(1 - qMin(0, metrics.minLeftBearing()), 0,
                         1 - qMin(0, metrics.minRightBearing()), 0);
  }
  return *overhang_;
}

QRect LabelWidget::textBox() const {
  // The lines' advances, widened by the most any glyph of the font reaches past its own (and a
  // pixel of smoothing), over the label's whole height.
  const int before = overhang().left();
  const int after = overhang().right();
  QRect box;
  for (int i = 0; i < lineCount(); ++i) {
    const qreal left = lineOrigin(i).x();
    box |= QRect(qFloor(left) - before, 0, qCeil(lineWidth(i)) + before + after + 1, height());
  }
  return box & rect();
}

std::optional<QRect> LabelWidget::changedFigures(const FigureGlyphs::Line& before,
                                                 const QString& beforeText) const {
  // A time of the same width as the one before, so every figure where it was: only the
  // figures that differ are drawn again (a tick of the clock changes its last one).
  if (!figureLine_ || beforeText.size() != shown_.size() || before.width != figureLine_->width ||
      before.height != figureLine_->height) {
    return std::nullopt;
  }
  qsizetype first = -1;
  qsizetype last = -1;
  for (qsizetype i = 0; i < shown_.size(); ++i) {
    if (shown_[i] != beforeText[i]) {
      first = first < 0 ? i : first;
      last = i;
    }
  }
  if (first < 0) {
    return QRect();
  }
  const qreal origin = lineOrigin(0).x();
  const auto end = static_cast<std::size_t>(last + 1);
  const qreal left = origin + figureLine_->lefts[static_cast<std::size_t>(first)];
  const qreal right =
      origin + (end < figureLine_->lefts.size() ? figureLine_->lefts[end] : figureLine_->width);
  const int from = qFloor(left) - overhang().left();
  return QRect(from, 0, qCeil(right) + overhang().right() + 1 - from, height()) & rect();
}

void LabelWidget::paintEvent(QPaintEvent* event) {
  // Drawn from the layout made when the text last changed (QLabel's own paint shapes the text
  // anew each time), over the panel's colour: nothing under the label is drawn.
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));
  painter.setPen(palette().color(foregroundRole()));
  painter.setClipRect(contentsRect());
  if (figureLine_) {
    const QPointF origin = lineOrigin(0);
    for (const QGlyphRun& run : figureLine_->runs) {
      painter.drawGlyphRun(origin, run);
    }
  } else {
    for (int i = 0; i < layout_.lineCount(); ++i) {
      layout_.lineAt(i).draw(&painter, lineOrigin(i));
    }
  }
  painter.end();
  // Whatever moves the text (a font, margins, an alignment, a size) redraws the whole label.
  drawnBox_ = textBox();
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
