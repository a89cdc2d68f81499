#pragma once

#include <QString>

#include "platform/ui/Button.h"

namespace platform::qt {

// The status item's tool tip as hosts show it: a heading and a body, each one line.
struct StatusToolTip {
  QString title;
  QString body;
  friend bool operator==(const StatusToolTip&, const StatusToolTip&) = default;
};

// The longest line of a tool tip, in characters with the "…" that ends a cut one: a whole
// title of hundreds would be a block on some hosts and run off the screen on others.
constexpr qsizetype statusToolTipLineLimit = 80;

// The tool tip of the item's button: the first line of its tool tip as the heading and the
// rest as the body; without one, its text as the heading ("Melobar" for none). A body that
// only says the heading again is left out; each is cut to a line.
StatusToolTip statusToolTipOf(const platform::ui::Button& button);

// `text` cut to statusToolTipLineLimit characters, never inside one, "…" ending a cut.
QString toolTipLine(const QString& text);

// For a widget's QToolTip: the heading, and the body under it, as plain text in rich text's
// dress (escaped, never wrapped).
QString toolTipRichText(const StatusToolTip& toolTip);

}  // namespace platform::qt
