// Ternary raster operations, patterns and masks, pixel by pixel.
#include "ui/gdi/raster.h"

#include <algorithm>

namespace platform::gdi {
namespace {

// Picks whichever of black or white is nearer by squared distance. For mid grey (128,128,128)
// toBlack is 49152 and toWhite is 48387, so it becomes white.
uint32_t nearestMono(uint32_t rgb) {
    int r = (rgb >> 16) & 0xFF;
    int g = (rgb >> 8) & 0xFF;
    int b = rgb & 0xFF;
    int toBlack = r * r + g * g + b * b;
    int toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
    return toWhite <= toBlack ? 0xFFFFFF : 0;
}

// A modulo that lands in [0, size) even for negative values: wrap(-1, 8) gives 7, where % alone
// gives -1. The size must be positive.
int wrap(int value, int size) {
    int m = value % size;
    return m < 0 ? m + size : m;
}

// Mask coordinates are relative to `offset`; pixels outside the mask image count as not drawn.
bool maskAt(const Mask& mask, int x, int y) {
    int mx = x - mask.offset.x();
    int my = y - mask.offset.y();
    if (mx < 0 || my < 0 || mx >= mask.image->width() || my >= mask.image->height()) {
        return false;
    }
    return qAlpha(mask.image->pixel(mx, my)) >= 128;
}

} // namespace

bool monoDevice(const DeviceContext& dc) {
    if (dc.target == nullptr || !dc.target->monochrome()) {
        return false;
    }
    // A DIB section selected into a memory DC is not treated as a monochrome device bitmap, so its
    // colours go through the colour path rather than the text/background rule.
    return !(dc.memory && dc.state.bitmap != nullptr && dc.state.bitmap->dibSection);
}

void Pattern::row(int x, int y, int count, uint32_t* out) const {
    if (!tiled) {
        std::fill(out, out + count, color);
        return;
    }
    // Tile coordinates are measured from the brush origin and wrapped, so the pattern stays
    // anchored to the origin rather than to the filled area. With an 8-wide tile and originX 3, x
    // = 3 and x = 11 both read tile column 0.
    int ty = wrap(y - originY, tile->height());
    for (int i = 0; i < count; ++i) {
        int tx = wrap(x + i - originX, tile->width());
        uint32_t value;
        if (monoTile) {
            value = tile->rawPixel(tx, ty) ? one : zero;
        } else {
            value = tile->pixel(tx, ty);
            if (toMono) {
                value = nearestMono(value);
            }
        }
        out[i] = value;
    }
}

Pattern solidPattern(const DeviceContext& dc, uint32_t rgb) {
    Pattern p;
    p.color = monoDevice(dc) ? nearestMono(rgb) : rgb;
    return p;
}

bool realise(const DeviceContext& dc, const Brush* brush, Pattern& out) {
    if (brush == nullptr || brush->style == BS_NULL) {
        return false;
    }
    bool toMono = monoDevice(dc);
    // A solid style, or a brush with no tile image, becomes one flat colour whatever its style
    // says.
    if (brush->style == BS_SOLID || !brush->tile) {
        out = solidPattern(dc, dc.rgb(brush->color));
        return true;
    }
    out = Pattern();
    out.tiled = true;
    out.tile = brush->tile.get();
    out.toMono = toMono;
    out.originX = dc.state.brushOrigin.x + dc.origin.x();
    out.originY = dc.state.brushOrigin.y + dc.origin.y();
    // Hatch bits pick the brush colour where set and the background colour where clear. A
    // monochrome pattern bitmap instead paints 0 bits in the text colour and 1 bits in the
    // background colour.
    if (brush->style == BS_HATCHED) {
        out.monoTile = true;
        out.zero = dc.rgb(dc.state.bkColor);
        out.one = dc.rgb(brush->color);
    } else if (brush->tile->monochrome()) {
        out.monoTile = true;
        out.zero = dc.rgb(dc.state.textColor);
        out.one = dc.rgb(dc.state.bkColor);
    }
    // On a monochrome target both colours snap to black or white. Hatches keep that snapped pair,
    // while other one-bit tiles have it replaced below.
    if (out.monoTile && toMono) {
        out.zero = nearestMono(out.zero);
        out.one = nearestMono(out.one);
        if (brush->style != BS_HATCHED) {
            // Monochrome onto monochrome copies the bits.
            out.zero = 0;
            out.one = 0xFFFFFF;
        }
    }
    return true;
}

uint8_t rop3Code(DWORD rop) {
    // The ternary ROP index sits in bits 16 to 23 of the DWORD: SRCCOPY, 0x00CC0020, gives 0xCC.
    return static_cast<uint8_t>((rop >> 16) & 0xFF);
}

// Binary operations index their truth table by (pen, destination); ternary ones by
// (pattern, source, destination). The pen plays the pattern's part.
uint8_t rop3FromRop2(int rop2) {
    // ROP2 codes run from 1 to 16, so rop2 - 1 is a 4-bit truth table indexed by (pen << 1 |
    // dest). Each ternary entry i takes the pen from bit 2 (pattern) and dest from bit 0, ignoring
    // the source. R2_COPYPEN (13) gives table 0b1100, true where the pen is 1, which is 0xF0.
    int table = (rop2 - 1) & 0x0F;
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        int p = (i >> 2) & 1;
        int d = i & 1;
        if ((table >> ((p << 1) | d)) & 1) {
            code |= static_cast<uint8_t>(1 << i);
        }
    }
    return code;
}

bool ropUsesSource(uint8_t code) {
    // Entries i and i+2 differ only in the source bit, for indices in mask 0x33. Any mismatch
    // means the result depends on the source: 0xCC does, 0xF0 does not.
    return ((code >> 2) ^ code) & 0x33;
}
bool ropUsesPattern(uint8_t code) {
    // The same test for the pattern bit (index bit 2), pairing entries i and i+4 through mask
    // 0x0F.
    return ((code >> 4) ^ code) & 0x0F;
}

namespace {

inline uint32_t rop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    // Common codes are answered directly. Any other code is a sum of products over its 8
    // truth-table entries, applied to all 24 colour bits at once. The final mask drops the top
    // byte that ~ sets.
    switch (code) {
    case 0xCC:
        return s;
    case 0xF0:
        return p;
    case 0x88:
        return s & d;
    case 0xEE:
        return s | d;
    case 0x66:
        return s ^ d;
    case 0x00:
        return 0;
    case 0xFF:
        return 0xFFFFFF;
    default:
        break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if ((code >> i) & 1) {
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
    }
    return r & 0xFFFFFF;
}

// Fills `out` with the source pixels one destination row needs; `keep` marks pixels without one.
void readSource(const SourceMap& source, int sy, int first, int n, bool dstMono, uint32_t text,
                uint32_t back, uint32_t* out, char* keep) {
    // A straight ascending run of source columns, from a colour source into a colour destination,
    // is read as one row. Mirrored, stretched or monochrome cases go pixel by pixel. n must be at
    // least 1, since xs[n - 1] is read.
    const int* xs = source.xs.data() + first;
    bool contiguous = !source.monoDevice && !dstMono && xs[0] >= 0 && xs[n - 1] == xs[0] + n - 1;
    for (int i = 1; contiguous && i < n; ++i) {
        contiguous = xs[i] == xs[i - 1] + 1;
    }
    if (contiguous) {
        source.surface->readRow(sy, xs[0], n, out);
        return;
    }
    for (int i = 0; i < n; ++i) {
        int sx = xs[i];
        if (sx < 0) {
            keep[i] = 1;
            continue;
        }
        uint32_t value;
        if (source.monoDevice) {
            // Monochrome source: bits map to white/black for a monochrome destination, otherwise
            // to the destination DC's background (1) and text (0) colours. Colour into monochrome:
            // white only where the pixel equals the source's background.
            bool bit = source.surface->rawPixel(sx, sy) != 0;
            value = dstMono ? (bit ? 0xFFFFFF : 0) : (bit ? back : text);
        } else {
            value = source.surface->pixel(sx, sy);
            if (dstMono) {
                value = value == source.background ? 0xFFFFFF : 0;
            }
        }
        out[i] = value;
    }
}

} // namespace

uint32_t applyRop(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    return rop(code, p, s, d);
}

void rasterOp(DeviceContext& dc, const QRect& area, uint8_t code, const Pattern* pattern,
              const SourceMap* source, const Mask* mask) {
    if (dc.target == nullptr || area.isEmpty()) {
        return;
    }
    Surface& target = *dc.target;
    const bool dstMono = monoDevice(dc);
    // A supplied source or pattern is only consulted when the code's truth table depends on it;
    // otherwise it is ignored.
    const bool useSource = source != nullptr && ropUsesSource(code);
    const bool usePattern = pattern != nullptr && ropUsesPattern(code);
    // Masked or partly sourced rows keep some destination pixels, so they read it too.
    const bool readDest = ((code >> 1) ^ code) & 0x55 || mask != nullptr || useSource;
    const uint32_t text = dc.rgb(dc.state.textColor);
    const uint32_t back = dc.rgb(dc.state.bkColor);

    // Work is limited to the DC's clip; when the clip and area do not meet, nothing is touched.
    QRegion clip = dc.surfaceClip() & QRegion(area);
    if (clip.isEmpty()) {
        return;
    }
    // Rows never outgrow the visible part, however large the area asked for.
    std::vector<uint32_t> dst(static_cast<size_t>(clip.boundingRect().width()));
    std::vector<uint32_t> pat(dst.size());
    std::vector<uint32_t> src(dst.size());
    std::vector<char> keep(dst.size());

    for (const QRect& r : clip) {
        const int n = r.width();
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::fill(keep.begin(), keep.begin() + n, 0);
            int sy = -1;
            int rowCount = 1;
            if (useSource) {
                // Source maps are indexed by the row's step from the area's top. A row whose ys
                // entry is -1 is skipped whole, leaving the destination as it was.
                const size_t step = static_cast<size_t>(y - area.top());
                sy = source->ys[step];
                if (sy < 0) {
                    continue;
                }
                rowCount = source->rows.empty() ? 1 : source->rows[step];
            }
            if (!readDest) {
                // The operation ignores the destination; nothing to read.
            } else if (dstMono) {
                for (int i = 0; i < n; ++i) {
                    dst[i] = target.rawPixel(r.left() + i, y) ? 0xFFFFFF : 0;
                }
            } else {
                target.readRow(y, r.left(), n, dst.data());
            }
            if (usePattern) {
                pattern->row(r.left(), y, n, pat.data());
            }
            const int first = r.left() - area.left();
            // Several source rows per step, or any per-column counts, mean a shrink that folds
            // blocks together; otherwise each destination pixel reads a single source pixel.
            if (useSource && (rowCount > 1 || !source->columns.empty())) {
                foldSource(*source, sy, rowCount, first, n, dstMono, text, back, src.data(),
                           keep.data());
            } else if (useSource) {
                readSource(*source, sy, first, n, dstMono, text, back, src.data(), keep.data());
            }
            // When every pixel of the row is written, a plain SRCCOPY (0xCC) or PATCOPY (0xF0)
            // copies the prepared row instead of evaluating the ROP per pixel.
            bool everyPixel =
                mask == nullptr && std::find(keep.begin(), keep.begin() + n, 1) == keep.begin() + n;
            if (everyPixel && code == 0xCC) {
                std::copy(src.begin(), src.begin() + n, dst.begin());
            } else if (everyPixel && code == 0xF0) {
                std::copy(pat.begin(), pat.begin() + n, dst.begin());
            } else {
                for (int i = 0; i < n; ++i) {
                    if (keep[i] || (mask != nullptr && !maskAt(*mask, r.left() + i, y))) {
                        continue;
                    }
                    dst[i] = rop(code, usePattern ? pat[i] : 0, useSource ? src[i] : 0, dst[i]);
                }
            }
            // On a monochrome target any non-zero result sets the bit.
            if (dstMono) {
                for (int i = 0; i < n; ++i) {
                    target.setRawPixel(r.left() + i, y, dst[i] != 0 ? 1 : 0);
                }
            } else {
                target.writeRow(y, r.left(), n, dst.data());
            }
        }
    }
}

void fillRegion(DeviceContext& dc, const QRegion& area, const Brush* brush, uint8_t code) {
    Pattern pattern;
    bool havePattern = realise(dc, brush, pattern);
    // Without a brush, only a code that needs a pattern is abandoned; a code such as 0x55 still
    // runs with no pattern.
    if (!havePattern && ropUsesPattern(code)) {
        return;
    }
    for (const QRect& r : area) {
        rasterOp(dc, toTarget(dc, r), code, havePattern ? &pattern : nullptr, nullptr, nullptr);
    }
}

} // namespace platform::gdi
