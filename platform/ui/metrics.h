// Screen geometry for the metrics calls and the screen DC.
#pragma once

#include <QRect>
#include <QSize>

namespace platform::ui {

QSize screenSize(); // the primary screen; 1024x768 before the toolkit runs
QRect workArea();   // the screen minus panels
QPoint cursorOnScreen();

} // namespace platform::ui
