#include "status/StatusIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>

#include "shared/ImageConversion.h"

namespace platform::qt {

QString statusIconThemePath() {
  const QString icons =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/icons"));
  const QString icon = icons + QStringLiteral("/hicolor/scalable/apps/") +
                       QLatin1String(statusIconName) + QStringLiteral(".svg");
  return QFileInfo::exists(icon) ? icons : QString();
}

QImage withRim(const QImage& templateImage, const QColor& ink, const QColor& rim) {
  if (templateImage.isNull()) {
    return {};
  }
  const QImage inked = tinted(templateImage, ink);
  const QImage rimmed = tinted(templateImage, rim);
  QImage result(templateImage.size(), QImage::Format_ARGB32_Premultiplied);
  result.setDevicePixelRatio(templateImage.devicePixelRatio());
  result.fill(Qt::transparent);
  QPainter painter(&result);
  // Pixel coordinates, whatever the picture's scale.
  painter.scale(templateImage.devicePixelRatio(), templateImage.devicePixelRatio());
  const double pixel = 1.0 / templateImage.devicePixelRatio();
  const int radius = std::max(1, std::min(templateImage.width(), templateImage.height()) / 12);
  // The rim: the shape spread by `radius` pixels in every direction.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      if (dx * dx + dy * dy <= radius * radius + radius) {
        painter.drawImage(QPointF(dx * pixel, dy * pixel), rimmed);
      }
    }
  }
  painter.drawImage(QPointF(0, 0), inked);
  painter.end();
  return result;
}

}  // namespace platform::qt
