// Frame parts the toolkit paints (menu bars, window scroll bars) are drawn by the same GDI code as
// their controls: into a bitmap of their own, whose pixels the painter then shows.
#pragma once

#include <windows.h>

#include <QImage>

#include <functional>

namespace platform::gdi {

// Runs `draw` on a memory DC holding a fresh `width` x `height` 32-bit bitmap (`area` covers all
// of it) and returns a copy of what was drawn; a null image when the size is empty or no bitmap
// could be made. Call without the kernel lock, as `draw` may ask windows for their state.
QImage drawnImage(int width, int height, const std::function<void(HDC dc, const RECT& area)>& draw);

} // namespace platform::gdi
