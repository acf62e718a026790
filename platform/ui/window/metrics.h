// Screen geometry for the metrics calls and the screen DC.
#pragma once

#include <QRect>
#include <QSize>

namespace platform::ui {

QSize screenSize(); // the primary screen; 1024x768 before the toolkit runs
QRect workArea();   // the screen minus panels
// The pointer: the toolkit's where it knows it, else where input last put it (offscreen, where
// nothing moves the toolkit's cursor). Takes no lock of the layer's.
QPoint cursorOnScreen();
// Input or SetCursorPos moved the pointer to this screen point.
void notePointer(QPoint at);

} // namespace platform::ui
