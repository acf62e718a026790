// A rectangle of pixels in one of the layouts GDI knows: 1, 4, 8, 16, 24 or 32 bits per pixel,
// rows top-down or bottom-up, with a colour table for the paletted depths. The rows may belong to
// the surface or to someone else (a DIB section's caller-visible bits, a window's backing image):
// every read and write goes straight to those bytes, so changes made through either side are seen
// by the other at once.
//
// Pixels cross the surface as 0x00RRGGBB words ("xRGB", the in-memory order of a 32-bit DIB).
#pragma once

#include <windef.h>

#include <cstdint>
#include <vector>

class QImage;

namespace platform::gdi {

inline uint32_t rgbFromColorref(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF colorrefFromRgb(uint32_t p) {
    return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}

struct Layout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    bool topDown = true;
    int stride = 0;                // bytes per row; 0 = DIB rule (rows padded to 4 bytes)
    uint32_t masks[3] = {0, 0, 0}; // red, green, blue masks of 16/32-bit pixels (0 = default)
};

// DIB row length: rows are padded to a multiple of 4 bytes.
inline int dibStride(int width, int bitsPerPixel) {
    return static_cast<int>(((static_cast<int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
}

class Surface {
public:
    Surface() = default;
    // Allocates zeroed rows of its own; false if the size is unreasonable.
    bool allocate(const Layout& layout);
    // Looks at rows owned by someone else.
    void attach(const Layout& layout, uint8_t* bits);

    int width() const { return layout_.width; }
    int height() const { return layout_.height; }
    int bitsPerPixel() const { return layout_.bitsPerPixel; }
    int stride() const { return layout_.stride; }
    bool topDown() const { return layout_.topDown; }
    bool monochrome() const { return layout_.bitsPerPixel == 1; }
    uint8_t* bits() const { return bits_; }
    size_t byteSize() const { return static_cast<size_t>(layout_.stride) * layout_.height; }
    const Layout& layout() const { return layout_; }

    // Colour table of 1, 4 and 8-bit surfaces (xRGB entries).
    std::vector<uint32_t>& colors() { return colors_; }
    const std::vector<uint32_t>& colors() const { return colors_; }
    // Writes to a window's backing image must leave it opaque.
    void setOpaqueAlpha(bool on) { opaqueAlpha_ = on; }

    uint8_t* row(int y) const {
        int line = layout_.topDown ? y : layout_.height - 1 - y;
        return bits_ + static_cast<ptrdiff_t>(line) * layout_.stride;
    }

    // Whole rows or parts of them, as xRGB; paletted writes take the nearest table entry.
    void readRow(int y, int x, int count, uint32_t* out) const;
    void writeRow(int y, int x, int count, const uint32_t* in);
    // Raw pixel values (palette indexes, bits) for the monochrome rules of the blitter.
    uint32_t rawPixel(int x, int y) const;
    void setRawPixel(int x, int y, uint32_t value);

    uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, uint32_t rgb);

    int nearestIndex(uint32_t rgb) const;

    // A copy as a 32-bit image (for saving and for Qt painting helpers).
    QImage toImage() const;

private:
    uint32_t decode(uint32_t raw) const;
    uint32_t encode(uint32_t rgb) const;

    Layout layout_;
    // Channel positions of 16 and 32-bit pixels, worked out once from the masks.
    int shift_[3] = {16, 8, 0};
    int width_[3] = {8, 8, 8};
    bool plain32_ = true; // 0x00RRGGBB words: rows can be copied as they are
    uint8_t* bits_ = nullptr;
    std::vector<uint8_t> storage_;
    std::vector<uint32_t> colors_;
    bool opaqueAlpha_ = false;
};

} // namespace platform::gdi
