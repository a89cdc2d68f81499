#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "panel/WidgetPeer.h"
#include "platform/ui/ImageView.h"

namespace platform::qt {

// Paints the model view's picture scaled to fit, keeping its proportions, centred, with
// softly rounded corners; a press is a press on the model view.
class ImageWidget final : public QWidget {
 public:
  ImageWidget(platform::ui::ImageView& view, QWidget* parent);
  // A placeholder is drawn in the palette's colours (PlaceholderArtwork), and again when they
  // change.
  void setPicture(QImage picture, bool placeholder = false);
  const QImage& picture() const { return picture_; }
  // Where the picture is drawn, in the widget's coordinates.
  QRectF pictureRect() const;
  // How often the picture has been scaled to the widget: once per picture, size and pixel
  // ratio, never for a repaint.
  std::uint64_t scalings() const { return scalings_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void colourPlaceholder();
  platform::ui::ImageView& view_;
  QImage picture_;
  QImage placeholder_;
  // The picture as drawn at the widget's size, and which picture that was.
  QImage drawn_;
  qint64 drawnFrom_ = 0;
  std::uint64_t scalings_ = 0;
};

class ImageViewPeer final : public WidgetPeer {
 public:
  ImageViewPeer(platform::ui::ImageView& view, ImageWidget* widget, AttachWidgets attachSubview);

 private:
  void updateContent() override;
  platform::ui::ImageView& view_;
  ImageWidget* widget_;
  bool applied_ = false;
  std::shared_ptr<Image> appliedImage_;
  double appliedRatio_ = 0.0;
};

}  // namespace platform::qt
