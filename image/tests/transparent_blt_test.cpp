// The transparent blit, pixel by pixel on 8, 24 and 32-bit destinations: source pixels of the
// transparent colour leave the destination as it was, all others are copied.
#include "image_test.h"
#include "vekimage.h"

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// Black first and white last, as in the system palette; the rest a spread of colours.
std::vector<Rgb> destinationPalette() {
    // The ends are forced to black and white. The source palette is cut from this same list, so
    // each source colour is an exact entry of the 8-bit destination.
    std::vector<Rgb> out = rampPalette(256, 4);
    out[0] = Rgb{0, 0, 0};
    out[255] = Rgb{255, 255, 255};
    return out;
}

// Entries 1 to 16 of the destination palette, built once. This leaves out the forced black at
// entry 0.
const std::vector<Rgb>& sourcePalette() {
    static const std::vector<Rgb> palette = [] {
        std::vector<Rgb> p = destinationPalette(); // the 8-bit destination can show every one
        return std::vector<Rgb>(p.begin() + 1, p.begin() + 17);
    }();
    return palette;
}

// `x`, `y`, `width` and `height` place the destination rectangle; `xSrc` and `ySrc` give its
// corner in the 24x20 source.
struct Case {
    const char* what;
    int destBits;
    int sourceBits;
    int x, y, width, height, xSrc, ySrc;
    bool onlyTransparent; // the source holds nothing but the transparent colour
};

class TransparentBlt : public ::testing::TestWithParam<Case> {};

// Every destination pixel, inside and outside the rectangle, is checked against values read back
// with GetPixel. Any rounding by a canvas's depth therefore shows up the same way in the
// expectation as in the result.
TEST_P(TransparentBlt, CopiesAllButTheTransparentColour) {
    const Case& c = GetParam();
    const std::vector<Rgb>& colors = sourcePalette();
    // Colour 5 is the key. The check that `kept` is above 0 needs the pattern to contain it inside
    // the rectangle.
    const COLORREF key = colorRef(colors[5]);
    DibCanvas source(24, 20, c.sourceBits, colors);
    const auto pattern = patternPixels(24, 20, 16, 3);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 24; ++x)
            source.set(x, y, c.onlyTransparent ? key : colorRef(colors[pattern[size_t(y) * 24 + x]]));

    DibCanvas dest(40, 30, c.destBits, destinationPalette());
    // Indices stay below 255, so white never appears under the blit.
    const auto under = patternPixels(40, 30, 255, 8);
    const std::vector<Rgb> destColors = destinationPalette();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            dest.set(x, y, colorRef(destColors[under[size_t(y) * 40 + x]]));
    // Read back after drawing, so the expectation uses what the canvas actually stores rather than
    // the palette values.
    std::vector<COLORREF> before;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            before.push_back(dest.pixel(x, y));

    EXPECT_TRUE(vekTransparentBlt(dest.dc(), c.x, c.y, c.width, c.height, source.dc(), c.xSrc,
                                  c.ySrc, key));
    int copied = 0, kept = 0, wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            COLORREF want = before[size_t(y) * 40 + x];
            // Outside the rectangle a pixel must keep its earlier value. Inside, a source pixel of
            // the key colour keeps it, and any other source colour replaces it. In the clipped
            // case x runs from 30 to 39 and y from 22 to 29, so only source columns 0 to 9 and
            // rows 0 to 7 are compared.
            const bool inside = x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height;
            if (inside) {
                const COLORREF from = source.pixel(c.xSrc + x - c.x, c.ySrc + y - c.y);
                if (from != key) {
                    want = from;
                    ++copied;
                } else {
                    ++kept;
                }
            }
            wrong += dest.pixel(x, y) != want;
        }
    EXPECT_EQ(wrong, 0);
    if (c.onlyTransparent)
        EXPECT_EQ(copied, 0);
    else
        EXPECT_GT(copied, 0);
    // Every case must meet at least one transparent pixel, so the keeping path is always
    // exercised.
    EXPECT_GT(kept, 0);
}

// The clipped case places a 24x20 rectangle at (30, 22), so only a 10x8 corner lands on the 40x30
// destination.
INSTANTIATE_TEST_SUITE_P(
    Depths, TransparentBlt,
    ::testing::Values(Case{"onto_32_bit", 32, 8, 3, 4, 24, 20, 0, 0, false},
                      Case{"onto_24_bit", 24, 8, 3, 4, 24, 20, 0, 0, false},
                      Case{"onto_8_bit", 8, 8, 3, 4, 24, 20, 0, 0, false},
                      Case{"from_24_bit_onto_8_bit", 8, 24, 0, 0, 24, 20, 0, 0, false},
                      Case{"source_rectangle_not_at_origin_32", 32, 8, 10, 6, 12, 9, 7, 5, false},
                      Case{"source_rectangle_not_at_origin_24", 24, 8, 10, 6, 12, 9, 7, 5, false},
                      Case{"source_rectangle_not_at_origin_8", 8, 8, 10, 6, 12, 9, 7, 5, false},
                      Case{"only_transparent_leaves_32_bit_unchanged", 32, 8, 2, 2, 20, 15, 1, 1, true},
                      Case{"only_transparent_leaves_24_bit_unchanged", 24, 8, 2, 2, 20, 15, 1, 1, true},
                      Case{"only_transparent_leaves_8_bit_unchanged", 8, 8, 2, 2, 20, 15, 1, 1, true},
                      Case{"clipped_at_the_destination_edge", 32, 8, 30, 22, 24, 20, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.what); });

// A zero width must return TRUE and leave the destination untouched.
TEST(TransparentBltArgs, EmptyRectangleDrawsNothing) {
    DibCanvas source(4, 4, 32), dest(4, 4, 32);
    source.fill(RGB(200, 0, 0));
    dest.fill(RGB(0, 0, 200));
    EXPECT_TRUE(vekTransparentBlt(dest.dc(), 0, 0, 0, 4, source.dc(), 0, 0, RGB(1, 1, 1)));
    EXPECT_EQ(dest.pixel(1, 1), RGB(0, 0, 200));
}

// The blit sets the source DC's background colour to build its mask; this checks that it puts the
// old colour back.
TEST(TransparentBltArgs, SourceBackgroundColourIsRestored) {
    DibCanvas source(4, 4, 32), dest(4, 4, 32);
    SetBkColor(source.dc(), RGB(10, 20, 30));
    vekTransparentBlt(dest.dc(), 0, 0, 4, 4, source.dc(), 0, 0, RGB(1, 1, 1));
    EXPECT_EQ(GetBkColor(source.dc()), RGB(10, 20, 30));
}

} // namespace
