/*
 * Turns a button's tool tip or title into a heading and a body of one bounded line each, and
 * dresses that pair as HTML. statusToolTipOf splits the text, flattens each part with simplified
 * and cuts it with toolTipLine; toolTipRichText escapes the finished lines.
 */
#include "status/StatusToolTip.h"

#include "status/StatusText.h"

namespace platform::qt {

namespace {

const QString ellipsis = QStringLiteral("\u2026");

QString simplified(const QString& text) {
  QString line = text;
  line.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
  return line.trimmed();
}

}  // namespace

QString toolTipLine(const QString& text) {
  qsizetype units = 0;
  qsizetype characters = 0;
  while (units < text.size() && characters < statusToolTipLineLimit) {
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    ++characters;
  }
  if (units >= text.size()) {
    return text;
  }
  // Room for the "…": one character fewer.
  units = 0;
  // This loop needs no check against the text's end: the one above stopped with text left over, so
  // there are more than 80 characters. Of 100, 79 stay and the ellipsis is the 80th.
  for (characters = 0; characters < statusToolTipLineLimit - 1; ++characters) {
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
  }
  return text.left(units) + ellipsis;
}

StatusToolTip statusToolTipOf(const platform::ui::Button& button) {
  // Only a bounded prefix of a hostile text is ever looked at.
  const QString whole = button.toolTip().empty() ? boundedStatusText(button.title())
                                                 : boundedStatusText(button.toolTip());
  // A title is not split: its line breaks become spaces and it fills the heading alone.
  const qsizetype lineEnd = button.toolTip().empty() ? -1 : whole.indexOf(QLatin1Char('\n'));
  StatusToolTip toolTip;
  toolTip.title = toolTipLine(simplified(lineEnd < 0 ? whole : whole.left(lineEnd)));
  toolTip.body = lineEnd < 0 ? QString() : toolTipLine(simplified(whole.mid(lineEnd + 1)));
  if (toolTip.title.isEmpty()) {
    toolTip.title = QStringLiteral("Melobar");
  }
  // Compared after the cuts and the fallback, so a body equal to the fallback heading goes too.
  if (toolTip.body == toolTip.title) {
    toolTip.body.clear();
  }
  return toolTip;
}

QString toolTipRichText(const StatusToolTip& toolTip) {
  QString text = QStringLiteral("<p style=\"white-space:pre\">") + toolTip.title.toHtmlEscaped();
  if (!toolTip.body.isEmpty()) {
    text += QStringLiteral("<br>") + toolTip.body.toHtmlEscaped();
  }
  return text + QStringLiteral("</p>");
}

}  // namespace platform::qt
