#include "status/FallbackStatusWindow.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "shared/ImageConversion.h"
#include "shared/X11WindowHints.h"
#include "status/ItemWindowInput.h"
#include "status/StatusMenu.h"
#include "status/StatusMetrics.h"
#include "status/StatusText.h"
#include "status/StatusToolTip.h"

namespace platform::qt {

FallbackStatusWindow::FallbackStatusWindow(platform::ui::StatusItem& item,
                                           StatusItemActions actions)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                  Qt::WindowDoesNotAcceptFocus |
                  (bypassWindowManager() ? Qt::X11BypassWindowManagerHint : Qt::WindowFlags())),
      item_(item),
      actions_(std::move(actions)),
      pointer_(*this, item.window()) {
  setWindowTitle(QString::fromLatin1(windowTitle));
  setAttribute(Qt::WA_ShowWithoutActivating);
  setCursor(Qt::PointingHandCursor);
  frameChanged();
}

FallbackStatusWindow::~FallbackStatusWindow() = default;

unsigned long FallbackStatusWindow::nativeWindow() const {
  return testAttribute(Qt::WA_WState_Created) ? static_cast<unsigned long>(winId()) : 0UL;
}

void FallbackStatusWindow::contentChanged() {
  // The track, and the album under it, where the item shows the text elided.
  auto* button = item_.button();
  setToolTip(button ? toolTipRichText(statusToolTipOf(*button)) : QString());
  titleChanged_ = true;
  frameChanged();
  update();
}

void FallbackStatusWindow::frameChanged() {
  // A change of content resizes the strip and then lays the bar out again: the window
  // follows once, to where it all ends up, never showing the half-way place.
  if (framePending_) {
    return;
  }
  framePending_ = true;
  QTimer::singleShot(0, this, [this] { applyFrame(); });
}

void FallbackStatusWindow::applyFrame() {
  framePending_ = false;
  // The strip is as wide as the button: the anchor of the popover lies where it is drawn.
  const auto frame = item_.window().frame();
  const int width = qRound(frame.size.width);
  const int height = qRound(frame.size.height);
  if (width <= 0 || height <= 0 || !item_.window().isVisible()) {
    hide();
    return;
  }
  // A fixed size: tiling compositors float such a window rather than tile it.
  setFixedSize(width, height);
  move(qRound(frame.minX()), qRound(frame.minY()));
  if (!isVisible()) {
    keepOutOfTaskbars(*this);
  }
  show();
  sway_.place(pos());
  update();
}

void FallbackStatusWindow::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  update();
}

void FallbackStatusWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette& colors = palette();
  painter.fillRect(rect(), colors.color(QPalette::Window));
  auto* button = item_.button();
  if (!button) {
    return;
  }
  const auto buttonFrame = button->frame();
  const QRectF area(buttonFrame.minX(), buttonFrame.minY(), buttonFrame.size.width,
                    buttonFrame.size.height);
  if (highlighted_) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors.color(QPalette::Midlight));
    painter.drawRoundedRect(area.adjusted(1, 2, -1, -2), 4, 4);
  }
  painter.setOpacity(button->alphaValue());
  const QColor ink = colors.color(QPalette::WindowText);
  const auto& image = button->image();
  // Icon, then text, centred together, as the backend measured them: a long text elided to
  // the room the button has.
  const QSizeF iconSize = image ? pointSize(*image) : QSizeF();
  const std::string& fullTitle = button->title();
  const double gap = image && !fullTitle.empty() ? statusIconTextSpacing : 0.0;
  const double room = area.width() - 2.0 * statusPadding - iconSize.width() - gap;
  if (titleChanged_ || room != shownRoom_ || font() != shownFont_) {
    QString title = fullTitle.empty()
                        ? QString()
                        : elidedStatusText(boundedStatusText(fullTitle), font(), room + 0.5);
    // One line, whatever breaks the text has, as a menu-bar item shows it.
    for (QChar& c : title) {
      if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
        c = u' ';
      }
    }
    shownTitle_.setText(title);
    shownTitle_.setTextFormat(Qt::PlainText);
    shownTitle_.prepare(QTransform(), font());
    titleChanged_ = false;
    shownRoom_ = room;
    shownFont_ = font();
  }
  const bool hasTitle = !shownTitle_.text().isEmpty();
  const double textWidth = hasTitle ? shownTitle_.size().width() : 0.0;
  double x = area.center().x() - (iconSize.width() + gap + textWidth) / 2.0;
  if (image) {
    // A status-bar icon is a template: drawn in the bar's text colour.
    const QImage picture = tinted(toQImage(variantFor(*image, devicePixelRatioF())), ink);
    painter.drawImage(QRectF(QPointF(x, area.center().y() - iconSize.height() / 2.0), iconSize),
                      picture);
    x += iconSize.width() + gap;
  }
  if (hasTitle) {
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawStaticText(QPointF(x, area.center().y() - shownTitle_.size().height() / 2.0),
                           shownTitle_);
  }
}

bool FallbackStatusWindow::event(QEvent* event) {
  // No tool tip over the item's own menu.
  if (event->type() == QEvent::ToolTip && menu_ && menu_->isVisible()) {
    return true;
  }
  return QWidget::event(event);
}

void FallbackStatusWindow::mousePressEvent(QMouseEvent* event) {
  QToolTip::hideText();
  if (answerOtherPress(*event, actions_, [this](QPoint at) { showMenu(at); })) {
    return;
  }
  const QPointF at = event->position();
  item_.window().mouseDown(platform::ui::Point{at.x(), at.y()});
}

void FallbackStatusWindow::wheelEvent(QWheelEvent* event) {
  answerWheel(*event, wheel_, actions_);
}

void FallbackStatusWindow::showMenu(QPoint at) {
  if (!menu_) {
    menu_ = new QMenu(this);
  }
  fillStatusMenu(*menu_, item_, actions_, false);
  menu_->popup(at);
}

}  // namespace platform::qt
