// The raster engine: every pixel GDI writes goes through rasterOp, which combines pattern, source
// and destination with a ternary raster operation, one row at a time, inside the DC's clip. It
// applies GDI's monochrome rules: a monochrome device bitmap as source paints its 0 bits in the
// destination's text colour and its 1 bits in the destination's background colour; a colour source
// written to a monochrome device bitmap gives 1 (white) where it equals the source DC's background
// colour and 0 elsewhere. DIB sections of one bit use their colour tables instead.
#pragma once

#include "ui/gdi/dc.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <vector>

namespace platform::gdi {

// A brush (or plain colour) made ready for one destination.
struct Pattern {
    bool tiled = false;
    uint32_t color = 0;
    const Surface* tile = nullptr;
    bool monoTile = false; // tile bits pick `zero` or `one`
    uint32_t zero = 0;
    uint32_t one = 0xFFFFFF;
    bool toMono = false; // colours are reduced to black or white
    int originX = 0;     // brush origin in target coordinates
    int originY = 0;

    void row(int x, int y, int count, uint32_t* out) const;
};

// False for a null or hollow brush, which paints nothing.
bool realise(const DeviceContext& dc, const Brush* brush, Pattern& out);
Pattern solidPattern(const DeviceContext& dc, uint32_t rgb);

// How the source pixels a shrinking stretch squeezes into one destination pixel combine, as
// SetStretchBltMode chooses: one is kept and the others dropped, their bits are ANDed (black wins
// on white) or ORed (white wins on black), or their colours are averaged (halftone).
enum class Fold { Drop, And, Or, Average };
Fold foldOf(int stretchMode);

// Where source pixels come from: for each column and row of the destination area, the source
// column and row (-1 where there is none: those destination pixels are left alone). When a
// shrink folds several source pixels into one, `columns` and `rows` say how many follow from
// that first one; they are empty when every step takes exactly one.
struct SourceMap {
    const Surface* surface = nullptr;
    bool monoDevice = false;        // the monochrome rule applies to this source
    uint32_t background = 0xFFFFFF; // the source DC's background colour (colour -> mono rule)
    std::vector<int> xs;
    std::vector<int> ys;
    std::vector<int> columns;
    std::vector<int> rows;
    Fold fold = Fold::Drop;
};

// The source pixels for `n` destination pixels of one row, starting at destination column
// `first`, each the fold of its block of `rowCount` rows from `sy` (and its run of columns).
// Colours come out converted for the destination by GDI's monochrome rules, as single pixels are.
void foldSource(const SourceMap& source, int sy, int rowCount, int first, int n, bool dstMono,
                uint32_t text, uint32_t back, uint32_t* out, char* keep);

// Pixels are drawn where the mask's alpha is at least half; `offset` places the mask's (0,0).
struct Mask {
    const QImage* image = nullptr;
    QPoint offset;
};

// True when the destination DC's surface is a monochrome device bitmap.
bool monoDevice(const DeviceContext& dc);

uint8_t rop3Code(DWORD rop);
uint8_t rop3FromRop2(int rop2);
bool ropUsesSource(uint8_t code);
bool ropUsesPattern(uint8_t code);
uint32_t applyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d);

// `area` is in target coordinates.
void rasterOp(DeviceContext& dc, const QRect& area, uint8_t code, const Pattern* pattern,
              const SourceMap* source, const Mask* mask);

// Fills a region (DC coordinates) with the DC's or a given brush under a raster operation.
void fillRegion(DeviceContext& dc, const QRegion& area, const Brush* brush, uint8_t code);

// A rectangle as the blitting calls take it: a corner and signed extents, a negative extent
// mirroring. Kept wide, so that a caller's corner plus extent never overflows.
struct Extent {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    Extent(int64_t x_, int64_t y_, int64_t width_, int64_t height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    Extent(const QRect& r) : Extent(r.x(), r.y(), r.width(), r.height()) {}
};

// The part of a destination extent (normalised, logical coordinates) that the DC's clip can
// show; empty when none.
QRect visiblePart(const DeviceContext& dc, const Extent& dest);

// StretchBlt's work for any source surface. `sourceOrigin` places the source rectangle in its
// surface. Only the destination pixels the clip shows are worked out.
bool stretchSurface(DeviceContext& dc, const Extent& dest, const Surface& source, bool monoSource,
                    uint32_t sourceBackground, QPoint sourceOrigin, const Extent& from, DWORD rop);

// Logical (DC) rectangle to target coordinates.
inline QRect toTarget(const DeviceContext& dc, const QRect& r) {
    return r.translated(dc.origin);
}

} // namespace platform::gdi
