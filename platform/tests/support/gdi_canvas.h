// Memory DCs for pixel tests: a 32-bit colour surface and a monochrome one.
#pragma once

#include <windows.h>

#include <stdint.h>

// A memory DC drawing on a 32-bit top-down DIB section, filled with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr; // row by row from the top, 0x00RRGGBB

    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255)) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        bits = static_cast<uint32_t*>(pixels);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // Hands the bitmap out, no longer selected, for calls that refuse a selected bitmap.
    HBITMAP release() {
        SelectObject(dc, old);
        return bitmap;
    }
};

// A memory DC on a monochrome device bitmap, black (all bits clear) unless told otherwise.
struct MonoCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;

    MonoCanvas(int width, int height, DWORD fill = BLACKNESS)
        : bitmap(CreateBitmap(width, height, 1, 1, nullptr)) {
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, fill);
    }
    ~MonoCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    MonoCanvas(const MonoCanvas&) = delete;
    MonoCanvas& operator=(const MonoCanvas&) = delete;
};
