// Pixel tests' helpers: memory DCs (a colour surface of any common depth and a monochrome one) and
// a pixel read from a window on the screen.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

// A memory DC drawing on a top-down DIB section (32 bits a pixel unless asked otherwise), filled
// with one colour.
struct Canvas {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    uint32_t* bits = nullptr; // 32-bit canvases: row by row from the top, 0x00RRGGBB
    int width = 0;
    int height = 0;

    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255), int bitsPerPixel = 32)
        : width(width), height(height) {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, (WORD)bitsPerPixel, BI_RGB,
                          0, 0, 0, 0, 0};
        void* pixels = nullptr;
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (bitsPerPixel == 32) bits = static_cast<uint32_t*>(pixels);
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

    // What GetPixel answers: CLR_INVALID outside the DC's clip.
    COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
    // The stored pixel whatever the clip (32-bit canvases).
    COLORREF pixel(int x, int y) const {
        uint32_t p = bits[y * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Paints every pixel with a function of its position.
    void paint(const std::function<COLORREF(int, int)>& colour) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                SetPixelV(dc, x, y, colour(x, y));
    }
    std::vector<COLORREF> snapshot() const {
        std::vector<COLORREF> all;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                all.push_back(at(x, y));
        return all;
    }
    // Every pixel against a function of its position.
    void expect(const std::function<COLORREF(int, int)>& want) const {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(at(x, y), want(x, y)) << x << "," << y;
    }
    // The bounding box of every stored pixel that is not `paper` (32-bit canvases); empty (right
    // < left) when there is none.
    RECT ink(COLORREF paper) const {
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixel(x, y) != paper) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return box;
    }
    // Hands the bitmap out, no longer selected, for calls that refuse a selected bitmap.
    HBITMAP release() {
        SelectObject(dc, old);
        return bitmap;
    }
};

// A memory DC on a monochrome device bitmap: black (all bits clear) unless told otherwise, or
// made from rows of bits.
struct MonoCanvas {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;

    MonoCanvas(int width, int height, DWORD fill = BLACKNESS)
        : bitmap(CreateBitmap(width, height, 1, 1, nullptr)) {
        old = SelectObject(dc, bitmap);
        PatBlt(dc, 0, 0, width, height, fill);
    }
    // `rows` holds one byte per row (most significant bit leftmost), width up to 8; CreateBitmap
    // expects rows padded to 16 bits.
    MonoCanvas(int width, const std::vector<BYTE>& rows)
        : bitmap(CreateBitmap(width, (int)rows.size(), 1, 1, paddedRows(rows).data())) {
        old = SelectObject(dc, bitmap);
    }
    // Without this, a list of one row would be taken for a height.
    MonoCanvas(int width, std::initializer_list<BYTE> rows)
        : MonoCanvas(width, std::vector<BYTE>(rows)) {}
    ~MonoCanvas() {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    MonoCanvas(const MonoCanvas&) = delete;
    MonoCanvas& operator=(const MonoCanvas&) = delete;

    // A set bit reads back as white.
    bool bit(int x, int y) const { return GetPixel(dc, x, y) == RGB(255, 255, 255); }

private:
    static std::vector<BYTE> paddedRows(const std::vector<BYTE>& rows) {
        std::vector<BYTE> words(rows.size() * 2, 0);
        for (size_t i = 0; i < rows.size(); ++i)
            words[i * 2] = rows[i];
        return words;
    }
};

// The colour of a window's pixel at (x, y) of its client area, read through its DC.
inline COLORREF windowPixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return colour;
}
