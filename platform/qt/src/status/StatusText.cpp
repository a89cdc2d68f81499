#include "status/StatusText.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "status/StatusMetrics.h"

namespace platform::qt {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

}  // namespace

QString boundedStatusText(const std::string& title) {
  // No more than four bytes a character: cut the bytes first. A character the cut splits
  // comes after statusTextLimit whole ones, so the count below leaves it off.
  const std::size_t bytes = std::min(title.size(), 4 * statusTextLimit + 4);
  QString text = QString::fromUtf8(title.data(), static_cast<qsizetype>(bytes));
  bool cut = bytes < title.size();
  qsizetype units = 0;
  std::size_t characters = 0;
  while (units < text.size() && characters < statusTextLimit) {
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    ++characters;
  }
  if (units < text.size()) {
    text.truncate(units);
    cut = true;
  }
  return cut ? text + ellipsis : text;
}

QString elidedStatusText(const QString& text, const QFont& font, double width) {
  const QFontMetricsF metrics(font);
  if (metrics.horizontalAdvance(text) <= width) {
    return text;
  }
  return metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width), Qt::TextSingleLine);
}

double statusTextMaxWidth(double screenWidth, double iconWidth) {
  const double gap = iconWidth > 0.0 ? statusIconTextSpacing : 0.0;
  return std::max(
      0.0, std::floor(statusItemMaxShare * screenWidth) - 2.0 * statusPadding - iconWidth - gap);
}

}  // namespace platform::qt
