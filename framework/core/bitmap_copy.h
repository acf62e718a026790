// Copying part of a device context into a bitmap (internal to the framework).
#pragma once

#include <windows.h>

namespace vek {

// A new bitmap compatible with `like` that holds the width x height rectangle of `source` at
// (x, y); null when it cannot be made. The two device contexts may be one.
HBITMAP copyToBitmap(HDC like, HDC source, int x, int y, int width, int height);

} // namespace vek
