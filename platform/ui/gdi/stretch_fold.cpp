// Shrinking stretches: every destination pixel stands for a block of source pixels, and the DC's
// stretch mode says how the block becomes one colour. AND and OR work on what the source holds
// (a monochrome bitmap's bits, a colour bitmap's colours) and convert the result for the
// destination once, so a monochrome source keeps its black (or white) lines whatever the
// destination's text and background colours are. Averaging converts each pixel first and then
// takes the mean of every channel, rounded to nearest.
#include "ui/gdi/raster.h"

#include <wingdi.h>

#include <array>

namespace platform::gdi {

Fold foldOf(int stretchMode) {
    switch (stretchMode) {
    case WHITEONBLACK:
        return Fold::Or;
    case COLORONCOLOR:
        return Fold::Drop;
    case HALFTONE:
        return Fold::Average;
    default:
        return Fold::And;
    }
}

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// What the source holds at one pixel: a monochrome device bitmap's bit as black or white, any
// other surface's colour.
uint32_t rawValue(const SourceMap& source, int x, int y) {
    if (source.monoDevice) {
        return source.surface->rawPixel(x, y) != 0 ? kWhite : 0;
    }
    return source.surface->pixel(x, y);
}

// The value as the destination takes it.
struct Conversion {
    bool monoSource;
    bool dstMono;
    uint32_t sourceBackground;
    uint32_t text;
    uint32_t back;

    uint32_t operator()(uint32_t value) const {
        if (monoSource) {
            return dstMono ? value : (value != 0 ? back : text);
        }
        if (dstMono) {
            return value == sourceBackground ? kWhite : 0;
        }
        return value;
    }
};

class Accumulator {
public:
    explicit Accumulator(Fold fold) : fold_(fold) { reset(); }

    void reset() {
        bits_ = fold_ == Fold::And ? kWhite : 0;
        sums_ = {0, 0, 0};
        count_ = 0;
    }
    void add(uint32_t value) {
        bits_ = fold_ == Fold::And ? bits_ & value : bits_ | value;
        sums_[0] += (value >> 16) & 0xFF;
        sums_[1] += (value >> 8) & 0xFF;
        sums_[2] += value & 0xFF;
        ++count_;
    }
    uint32_t combined() const { return bits_; }
    uint32_t mean() const {
        uint32_t out = 0;
        for (uint32_t sum : sums_) {
            out = (out << 8) | ((sum + count_ / 2) / count_);
        }
        return out;
    }

private:
    Fold fold_;
    uint32_t bits_ = 0;
    std::array<uint32_t, 3> sums_{};
    uint32_t count_ = 0;
};

} // namespace

void foldSource(const SourceMap& source, int sy, int rowCount, int first, int n, bool dstMono,
                uint32_t text, uint32_t back, uint32_t* out, char* keep) {
    const Conversion convert{source.monoDevice, dstMono, source.background, text, back};
    const bool average = source.fold == Fold::Average;
    Accumulator acc(source.fold);
    for (int i = 0; i < n; ++i) {
        const size_t step = static_cast<size_t>(first + i);
        const int sx = source.xs[step];
        if (sx < 0) {
            keep[i] = 1;
            continue;
        }
        const int columns = source.columns.empty() ? 1 : source.columns[step];
        acc.reset();
        for (int y = sy; y < sy + rowCount; ++y) {
            for (int x = sx; x < sx + columns; ++x) {
                uint32_t value = rawValue(source, x, y);
                acc.add(average ? convert(value) : value);
            }
        }
        if (!average) {
            out[i] = convert(acc.combined());
        } else if (dstMono) {
            // Black and white average to a grey; the destination takes the nearer of the two.
            out[i] = (acc.mean() & 0xFF) >= 0x80 ? kWhite : 0;
        } else {
            out[i] = acc.mean();
        }
    }
}

} // namespace platform::gdi
