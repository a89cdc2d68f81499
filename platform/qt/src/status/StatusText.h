#pragma once

#include <QFont>
#include <QString>
#include <cstddef>
#include <string>

namespace platform::qt {

// The most of a title the status item lays out, in characters: more fits in no bar, and a
// hostile title of megabytes must not cost seconds of text layout. Display only: the model
// keeps the whole title.
constexpr std::size_t statusTextLimit = 1000;

// The status item's share of the screen's width at most, text, icon and padding together.
constexpr double statusItemMaxShare = 0.4;

// The first statusTextLimit characters of a UTF-8 title (never a character cut in half),
// with "…" when there was more.
QString boundedStatusText(const std::string& title);

// The text as it fits in `width` pixels of `font`, elided at the end with "…".
QString elidedStatusText(const QString& text, const QFont& font, double width);

// The widest the text of the status item may be on a screen `screenWidth` wide, beside an
// icon `iconWidth` wide (0 for none).
double statusTextMaxWidth(double screenWidth, double iconWidth);

}  // namespace platform::qt
