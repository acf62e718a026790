// The desktop's work area as SystemParametersInfo(SPI_GETWORKAREA) reports it: the window
// manager's where one publishes it (it already leaves out our bars' struts), else `available`
// (the toolkit's idea of the screen minus panels) less the rectangles of our registered bars.
#pragma once

#include <QRect>

namespace platform::shell {

QRect desktopWorkArea(const QRect& available);

} // namespace platform::shell
