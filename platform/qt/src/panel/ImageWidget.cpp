/*
 * Shows a model view's picture centred with rounded corners and passes presses back to that view.
 * The peer hands over a picture only when the image or the pixel ratio changed; the widget keeps
 * it in picture_ and renders it into drawn_, which later paints copy. A placeholder also keeps its
 * uncoloured source, from which picture_ is made again when the palette changes.
 */
#include "panel/ImageWidget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "panel/PlaceholderArtwork.h"
#include "platform/ui/Event.h"
#include "shared/ImageConversion.h"

namespace platform::qt {

ImageWidget::ImageWidget(platform::ui::ImageView& view, QWidget* parent)
    : QWidget(parent), view_(view) {}

void ImageWidget::setPicture(QImage picture, bool placeholder) {
  // An ordinary picture clears the source, or the next palette change would put the old
  // placeholder back in its place.
  placeholder_ = placeholder ? std::move(picture) : QImage();
  if (placeholder) {
    colourPlaceholder();
  } else {
    picture_ = std::move(picture);
  }
  if (picture_.isNull()) {
    drawn_ = QImage();
  }
  update();
}

void ImageWidget::colourPlaceholder() {
  picture_ = placeholderInColours(placeholder_, placeholderColours(palette()));
}

void ImageWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if ((event->type() == QEvent::PaletteChange ||
       event->type() == QEvent::ApplicationPaletteChange) &&
      !placeholder_.isNull()) {
    colourPlaceholder();
    update();
  }
}

// A 200 by 100 picture in a 60 by 60 widget becomes 60 by 30 at (0, 15).
QRectF ImageWidget::pictureRect() const {
  if (picture_.isNull()) {
    return {};
  }
  const QSizeF size =
      picture_.deviceIndependentSize().scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
  return QRectF(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
}

void ImageWidget::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) {
    return;
  }
  // Scaled once per picture and size: a smooth scaling costs milliseconds (and starts a pool of
  // threads), and the panel is drawn whole each time it opens.
  const qreal ratio = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  // cacheKey() changes with the picture's pixels, so a new or recoloured picture is rendered again
  // even at the same size and ratio.
  if (drawn_.size() != pixels || drawn_.devicePixelRatio() != ratio ||
      drawnFrom_ != picture_.cacheKey()) {
    drawn_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    drawn_.setDevicePixelRatio(ratio);
    drawn_.fill(Qt::transparent);
    QPainter painter(&drawn_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target = pictureRect();
    QPainterPath rounded;
    rounded.addRoundedRect(target, 8.0, 8.0);
    painter.setClipPath(rounded);
    painter.drawImage(target, picture_);
    drawnFrom_ = picture_.cacheKey();
    ++scalings_;
  }
  QPainter painter(this);
  painter.drawImage(QPointF(), drawn_);
}

void ImageWidget::mousePressEvent(QMouseEvent* event) {
  // The event's position is relative to the widget; adding the frame's origin turns it into window
  // coordinates.
  const auto frame = view_.frameInWindow();
  const platform::ui::Point location{frame.minX() + event->position().x(),
                                     frame.minY() + event->position().y()};
  view_.mouseDown(
      platform::ui::Event(platform::ui::EventType::LeftMouseDown, location, view_.window()));
}

ImageViewPeer::ImageViewPeer(platform::ui::ImageView& view, ImageWidget* widget,
                             AttachWidgets attachSubview)
    : WidgetPeer(view, widget, attachSubview), view_(view), widget_(widget) {}

void ImageViewPeer::updateContent() {
  // The pixels are copied and drawn again only for another picture (or another screen).
  const auto& image = view_.image();
  const double ratio = widget_->devicePixelRatioF();
  // applied_ lets the first call through even when the view has no image yet and so equals the
  // initial null.
  if (applied_ && image == appliedImage_ && ratio == appliedRatio_) {
    return;
  }
  applied_ = true;
  appliedImage_ = image;
  appliedRatio_ = ratio;
  widget_->setPicture(image ? toQImage(variantFor(*image, ratio)) : QImage(),
                      image && image->name() == placeholderArtworkName);
}

}  // namespace platform::qt
