#pragma once

#include <QKeyEvent>
#include <QWidget>

namespace platform::qt {

// Space, Return and Enter press the focused control of the panel.
bool isPressKey(const QKeyEvent& event);

// What the ring takes of a control's edge (its 2 px stroke, 1 px in, and a pixel of air): a
// text that shows a ring keeps this far inside.
constexpr int focusRingInset = 4;

// Draws the keyboard focus ring over a widget's edge, in the theme's highlight colour: the
// panel's flat controls have no frame of their own that could show it.
void paintFocusRing(QWidget& widget);

}  // namespace platform::qt
