#pragma once

#include <QWidget>

#include "platform/ui/View.h"

namespace platform::qt {

// Gives the view and all its subviews widget peers (those that have none yet), the view's
// widget a child of `parent`. Returns the view's widget.
QWidget* attachWidgets(platform::ui::View& view, QWidget* parent);

// The widget of a view that has a widget peer; none otherwise.
QWidget* widgetOf(const platform::ui::View& view);

}  // namespace platform::qt
