#include "status/XEmbedTrayIcon.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "shared/ImageConversion.h"
#include "status/ItemWindowInput.h"
#include "status/StatusMenu.h"
#include "status/StatusToolTip.h"
#include "status/TrayIconInk.h"

namespace platform::qt {

namespace {

// The size trays start a new icon at (GNOME's); the manager gives it its own.
constexpr int initialSide = 22;
constexpr int showDelay = 300;  // ms

}  // namespace

XEmbedTrayIcon::XEmbedTrayIcon(platform::ui::StatusItem& item, TrayManagerWatch& tray,
                               StatusItemActions actions)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint),
      item_(item),
      tray_(tray),
      actions_(std::move(actions)),
      manager_(tray.manager()) {
  setWindowTitle(QString::fromLatin1(windowTitle));
  nudge_.setSingleShot(true);
  nudge_.setInterval(250);
  connect(&nudge_, &QTimer::timeout, this, [this] { askAgain(); });
  // Our window never has the focus: tool tips show all the same.
  setAttribute(Qt::WA_AlwaysShowToolTips);
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Trays that size icons by their request (trayer, GtkSocket) read it from the size hints.
  resize(initialSide, initialSide);
  setMinimumSize(initialSide, initialSide);
  winId();
  tray_.dock(static_cast<std::uint32_t>(winId()), size());
  contentChanged();
  // Shown once the tray has taken the window in: mapped by us before, it was laid out a pixel
  // wide by trayer whenever it was the tray's first icon.
  QTimer::singleShot(showDelay, this, [this] {
    show();
    nudge_.start();
  });
}

XEmbedTrayIcon::~XEmbedTrayIcon() = default;

unsigned long XEmbedTrayIcon::nativeWindow() const {
  return testAttribute(Qt::WA_WState_Created) ? static_cast<unsigned long>(winId()) : 0UL;
}

void XEmbedTrayIcon::contentChanged() {
  auto* button = item_.button();
  setToolTip(button ? toolTipRichText(statusToolTipOf(*button)) : QString());
  update();
}

void XEmbedTrayIcon::resizeEvent(QResizeEvent*) {
  if (!nudge_.isActive() && nudges_ < maxNudges) {
    nudge_.start();
  }
}

bool XEmbedTrayIcon::squeezed() {
  // As the server has it: Qt may not have heard of a size the tray gave before it showed us.
  const QRect place = tray_.globalGeometry(static_cast<std::uint32_t>(winId()));
  return place.isValid() && place.width() * 2 < place.height();
}

void XEmbedTrayIcon::askAgain() {
  // trayer lays out the icon that comes first a pixel wide; asked again a moment later, it
  // often gives the size asked for. Asked a few times at most: a tray that wants it so keeps
  // it so.
  if (!squeezed() || nudges_ >= maxNudges) {
    return;
  }
  ++nudges_;
  tray_.askForSize(static_cast<std::uint32_t>(winId()), QSize(initialSide, initialSide));
  nudge_.start();
}

void XEmbedTrayIcon::paintEvent(QPaintEvent*) {
  // The tray's background under us, as the server draws it for a ParentRelative window, then
  // the icon on it: trays of every colour, with or without a compositor.
  const auto window = static_cast<std::uint32_t>(winId());
  tray_.clearToBackground(window, rect());
  QImage background;
  if (QScreen* where = screen()) {
    background = where->grabWindow(winId(), 0, 0, width(), height()).toImage();
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!background.isNull()) {
    painter.drawImage(rect(), background);
  }
  auto* button = item_.button();
  std::shared_ptr<platform::Image> image = button ? button->image() : nullptr;
  if (!image) {
    image = platform::Image::named("StatusBarButtonImage");
  }
  if (!image) {
    return;
  }
  // The template in the ink, at its own size or smaller to fit, centred.
  QSizeF size = pointSize(*image);
  const double fit =
      std::min({1.0, (width() - 2.0) / size.width(), (height() - 2.0) / size.height()});
  size *= std::max(0.1, fit);
  // In the tray's colour where it names one that reads on it, else black or white.
  const QColor ink = trayIconInk(tray_.foreground(), meanColour(background));
  const QImage picture =
      tinted(toQImage(variantFor(*image, devicePixelRatioF() / std::max(0.1, fit))), ink);
  const QRectF place(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0),
                     size);
  painter.drawImage(place, picture);
}

bool XEmbedTrayIcon::event(QEvent* event) {
  // No tool tip over the item's own menu.
  if (event->type() == QEvent::ToolTip && menu_ && menu_->isVisible()) {
    return true;
  }
  return QWidget::event(event);
}

void XEmbedTrayIcon::mousePressEvent(QMouseEvent* event) {
  QToolTip::hideText();
  if (answerOtherPress(*event, actions_, [this](QPoint at) { showMenu(at); })) {
    return;
  }
  // As a host's Activate: the panel at the icon, which the tray placed where Qt can't see.
  QRect place = tray_.globalGeometry(static_cast<std::uint32_t>(winId()));
  const QPoint at = place.isValid() ? place.center() : event->globalPosition().toPoint();
  if (actions_.activate) {
    actions_.activate(at.x(), at.y());
  }
}

void XEmbedTrayIcon::wheelEvent(QWheelEvent* event) {
  answerWheel(*event, wheel_, actions_);
}

void XEmbedTrayIcon::showMenu(QPoint at) {
  if (!menu_) {
    menu_ = new QMenu(this);
  }
  fillStatusMenu(*menu_, item_, actions_, true);
  // Beside the tray, as the panels' own menus open: under a top bar, over a bottom one.
  const QRect place = tray_.globalGeometry(static_cast<std::uint32_t>(winId()));
  const QScreen* where = QGuiApplication::screenAt(at);
  if (place.isValid() && where) {
    const bool upperHalf = place.center().y() < where->geometry().center().y();
    at.setY(upperHalf ? place.bottom() + 1 : place.top() - menu_->sizeHint().height());
  }
  menu_->popup(at);
}

}  // namespace platform::qt
