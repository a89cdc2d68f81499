/*
 * Locates the icon theme folders beside the executable and draws a template picture with a
 * contrasting rim. Both path functions share one lookup that tests for the exact SVG, so callers
 * get a folder that really holds the icon, or an empty string.
 */
#include "status/StatusIcon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>

#include "shared/ImageConversion.h"

namespace platform::qt {

namespace {

QString scalableIcon(const char* name) {
  return QStringLiteral("hicolor/scalable/apps/") + QLatin1String(name) + QStringLiteral(".svg");
}

// `folder` (relative to the program's bin/) when it holds the icon `name`, else empty.
QString themeFolderBesideProgram(const char* folder, const char* name) {
  // `folder` must start with a slash, since it is appended directly: /opt/app/bin with
  // "/../share/icons" cleans to /opt/app/share/icons.
  const QString icons =
      QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1String(folder));
  return QFileInfo::exists(icons + QLatin1Char('/') + scalableIcon(name)) ? icons : QString();
}

}  // namespace

QString statusIconThemePath() {
  return themeFolderBesideProgram("/../share/icons", statusIconName);
}

QString statusIconAsDrawnThemePath() {
  return themeFolderBesideProgram("/../share/melobar/icons", statusIconAsDrawnName);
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
  // Integer division: a 36 by 36 picture gets radius 3, and anything under 24 on its shorter side
  // gets 1.
  const int radius = std::max(1, std::min(templateImage.width(), templateImage.height()) / 12);
  // The rim: the shape spread by `radius` pixels in every direction.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      // The added `radius` rounds the disc out: at radius 1 the limit is 2, so diagonals count
      // too; at 3 it is 12, keeping (3, 1) but dropping (3, 2).
      if (dx * dx + dy * dy <= radius * radius + radius) {
        painter.drawImage(QPointF(dx * pixel, dy * pixel), rimmed);
      }
    }
  }
  // Drawn last, so the ink covers the rim copies inside the shape.
  painter.drawImage(QPointF(0, 0), inked);
  painter.end();
  return result;
}

}  // namespace platform::qt
