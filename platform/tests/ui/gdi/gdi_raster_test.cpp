// Raster operations, monochrome and colour conversions, pattern brushes, stretching and clipping.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstring>
#include <functional>
#include <vector>

// Checked pixel by pixel on memory DCs against the documented rules.
namespace {

// Fixed colours compared directly against the COLORREF values the canvases return, so they carry
// no top byte.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Cycles six colours so neighbouring pixels differ, and each row starts two colours further on;
// for example (1,1) gives index 3, RGB(0xA5, 0x5A, 0xC3).
COLORREF destinationColour(int x, int y) {
    static const COLORREF colours[] = {RGB(0x12, 0x34, 0x56),
                                       RGB(0xFF, 0x00, 0xFF),
                                       RGB(0x00, 0xFF, 0x00),
                                       RGB(0xA5, 0x5A, 0xC3),
                                       kWhite,
                                       kBlack};
    return colours[(x + 2 * y) % 6];
}

// Five colours indexed by (3x + y) % 5, a different period from the destination, so source and
// destination pairs vary across the block; for example (3,0) gives 9 % 5 = 4, white.
COLORREF sourceColour(int x, int y) {
    static const COLORREF colours[] = {RGB(0xF0, 0x0F, 0x33), kBlack, RGB(0x80, 0x80, 0x80),
                                       RGB(0x01, 0xFE, 0x7C), kWhite};
    return colours[(3 * x + y) % 5];
}

// ---- Ternary raster operations on colour surfaces --------------------------------------------

struct RopCase {
    // Name passed to SCOPED_TRACE so a failure reports which operation broke.
    const char* name;
    DWORD rop;
    // Computes the operation bitwise on whole 0x00BBGGRR values; channels occupy separate bits, so
    // this equals the per-channel result. Operations using ~ also set bits 24-31, so callers mask
    // the result with 0xFFFFFF.
    DWORD (*expected)(DWORD p, DWORD s, DWORD d);
};

// Each named raster operation paired with the Boolean function of pattern, source and destination
// it must produce.
const RopCase kRops[] = {
    {"SRCCOPY", SRCCOPY, [](DWORD, DWORD s, DWORD) { return s; }},
    {"SRCPAINT", SRCPAINT, [](DWORD, DWORD s, DWORD d) { return s | d; }},
    {"SRCAND", SRCAND, [](DWORD, DWORD s, DWORD d) { return s & d; }},
    {"SRCINVERT", SRCINVERT, [](DWORD, DWORD s, DWORD d) { return s ^ d; }},
    {"SRCERASE", SRCERASE, [](DWORD, DWORD s, DWORD d) { return s & ~d; }},
    {"NOTSRCCOPY", NOTSRCCOPY, [](DWORD, DWORD s, DWORD) { return ~s; }},
    {"NOTSRCERASE", NOTSRCERASE, [](DWORD, DWORD s, DWORD d) { return ~(s | d); }},
    {"MERGECOPY", MERGECOPY, [](DWORD p, DWORD s, DWORD) { return p & s; }},
    {"MERGEPAINT", MERGEPAINT, [](DWORD, DWORD s, DWORD d) { return ~s | d; }},
    {"PATCOPY", PATCOPY, [](DWORD p, DWORD, DWORD) { return p; }},
    {"PATPAINT", PATPAINT, [](DWORD p, DWORD s, DWORD d) { return p | ~s | d; }},
    {"PATINVERT", PATINVERT, [](DWORD p, DWORD, DWORD d) { return p ^ d; }},
    {"DSTINVERT", DSTINVERT, [](DWORD, DWORD, DWORD d) { return ~d; }},
    {"BLACKNESS", BLACKNESS, [](DWORD, DWORD, DWORD) { return (DWORD)0; }},
    {"WHITENESS", WHITENESS, [](DWORD, DWORD, DWORD) { return (DWORD)0xFFFFFF; }},
};

// StretchBlt with equal source and destination extents is expected to give exactly the BitBlt
// result.
enum class Blit { bitBlt, stretchBltSameSize };

// Each operation gets fresh canvases at the given depth, so results never carry over. One 4x3
// block is blitted, and every pixel is then checked: inside the block it must equal the expected
// combination, outside it must be the untouched destination.
void checkRopsAtDepth(int depth, Blit how) {
    // A solid brush in this colour is exact on 24- and 32-bit surfaces, so the pattern term is the
    // same at every pixel.
    const COLORREF pattern = RGB(0x3C, 0x99, 0xF0);
    for (const RopCase& c : kRops) {
        SCOPED_TRACE(c.name);
        Canvas dst(6, 5, kBlack, depth);
        Canvas src(6, 5, kBlack, depth);
        dst.paint(destinationColour);
        src.paint(sourceColour);
        HBRUSH brush = CreateSolidBrush(pattern);
        // The pattern comes from the brush selected into the destination DC. The old brush is
        // restored before the new one is deleted, so a selected object is never deleted.
        HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
        // Destination block (1,1)-(5,4) from source block (2,0)-(6,3).
        BOOL ok = how == Blit::bitBlt ? BitBlt(dst.dc, 1, 1, 4, 3, src.dc, 2, 0, c.rop)
                                      : StretchBlt(dst.dc, 1, 1, 4, 3, src.dc, 2, 0, 4, 3, c.rop);
        EXPECT_TRUE(ok);
        SelectObject(dst.dc, oldBrush);
        DeleteObject(brush);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
                COLORREF d = destinationColour(x, y);
                COLORREF want =
                    inside ? c.expected(pattern, sourceColour(x + 1, y - 1), d) & 0xFFFFFF : d;
                EXPECT_EQ(dst.at(x, y), want) << "pixel " << x << "," << y;
            }
        }
    }
}

TEST(GdiRaster, EveryRopOn32BitSurfacesCombinesPatternSourceAndDestination) {
    checkRopsAtDepth(32, Blit::bitBlt);
}

TEST(GdiRaster, EveryRopOn24BitSurfacesCombinesPatternSourceAndDestination) {
    checkRopsAtDepth(24, Blit::bitBlt);
}

TEST(GdiRaster, StretchBltAtOneToOneAppliesTheSameRops) {
    checkRopsAtDepth(32, Blit::stretchBltSameSize);
}

// Exercises every operation index through a single pixel, with the low 16 bits of the code left
// zero, so the result must depend on bits 16-23 alone.
TEST(GdiRaster, AllTwoHundredAndFiftySixTernaryOperationsFollowTheirIndex) {
    // Bit i of a ternary operation's index (bits 16-23 of its code) is the result for
    // pattern, source and destination bits with i = pattern * 4 + source * 2 + destination.
    const DWORD p = 0x00F0F0F0 ^ 0x00336699, sBits = 0x00CCCCCC ^ 0x00123456, d = 0x00AAAAAA;
    // For each of the 24 bits, builds i from the pattern, source and destination bits and copies
    // bit i of the index. For example, pattern 1, source 0 and destination 1 give i = 5, so that
    // output bit is bit 5 of the index.
    auto expected = [&](DWORD index) {
        DWORD out = 0;
        for (int bit = 0; bit < 24; ++bit) {
            int i = (int)(((p >> bit) & 1) << 2 | ((sBits >> bit) & 1) << 1 | ((d >> bit) & 1));
            out |= ((index >> i) & 1) << bit;
        }
        return out;
    };
    // Rebuilds the same 24-bit value through RGB, taking red from the low byte, so the pixel holds
    // exactly the bits used in the expected computation.
    auto colour = [](DWORD bgr) { return RGB(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); };
    Canvas src(1, 1, kBlack), dst(1, 1, kBlack);
    SetPixelV(src.dc, 0, 0, colour(sBits));
    HBRUSH brush = CreateSolidBrush(colour(p));
    HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
    // The destination is reset on every iteration because each blit overwrites it.
    for (DWORD index = 0; index < 256; ++index) {
        SetPixelV(dst.dc, 0, 0, colour(d));
        BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, index << 16);
        EXPECT_EQ(dst.at(0, 0), colour(expected(index))) << "index 0x" << std::hex << index;
    }
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
}

// These operations ignore the source, so expected is handed 0 for it and PatBlt needs no source
// DC. The block is 3x3 at (1,0).
TEST(GdiRaster, PatBltWithPatternOnlyRops) {
    const COLORREF pattern = RGB(0x0F, 0xF0, 0x55);
    const DWORD rops[] = {PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS};
    for (DWORD rop : rops) {
        // Reuses the expected function from kRops; every operation listed here has an entry there.
        const RopCase* c = nullptr;
        for (const RopCase& r : kRops)
            if (r.rop == rop) c = &r;
        SCOPED_TRACE(c->name);
        Canvas dst(5, 4, kBlack);
        dst.paint(destinationColour);
        HBRUSH brush = CreateSolidBrush(pattern);
        HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
        EXPECT_TRUE(PatBlt(dst.dc, 1, 0, 3, 3, rop));
        SelectObject(dst.dc, oldBrush);
        DeleteObject(brush);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                bool inside = x >= 1 && x < 4 && y < 3;
                COLORREF d = destinationColour(x, y);
                EXPECT_EQ(dst.at(x, y), inside ? c->expected(pattern, 0, d) & 0xFFFFFF : d)
                    << x << "," << y;
            }
    }
    // SRCCOPY needs a source, which PatBlt does not take, so the call must fail and leave the
    // pixels white.
    Canvas untouched(2, 2, kWhite);
    EXPECT_FALSE(PatBlt(untouched.dc, 0, 0, 2, 2, SRCCOPY)) << "an operation that needs a source";
    EXPECT_EQ(untouched.at(1, 1), kWhite);
}

// The block starts two columns left of the bitmap, covering x from -2 to 1 and y from 2 to 5. Only
// x 0-1 and y 2-3 land on the bitmap, reading source (x+2, y-2). For example, (0,2) shows source
// (2,0), RGB(25, 5, 200).
TEST(GdiRaster, BlitsAreClippedToTheDestinationBitmap) {
    Canvas dst(4, 4, kBlack);
    dst.paint([](int, int) { return kBlack; });
    Canvas src(4, 4, kBlack);
    src.paint([](int x, int y) { return RGB(x * 10 + 5, y * 10 + 5, 200); });
    EXPECT_TRUE(BitBlt(dst.dc, -2, 2, 4, 4, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            COLORREF want =
                (x < 2 && y >= 2) ? RGB((x + 2) * 10 + 5, (y - 2) * 10 + 5, 200) : kBlack;
            EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
        }
}

// Each case reaches past one edge of the source. Destination pixels whose source position falls
// outside the 4x4 bitmap must keep their black. In the "bottom" case, for example, rows 2 and 3
// would read source rows 4 and 5.
TEST(GdiRaster, SourcePixelsOutsideTheSourceBitmapAreNotDrawn) {
    Canvas src(4, 4, kBlack);
    src.paint([](int x, int y) { return RGB(x * 10 + 5, y * 10 + 5, 200); });
    struct Case {
        const char* name;
        int srcX, srcY;
    };
    for (Case c :
         {Case{"left", -2, 0}, Case{"top", 0, -3}, Case{"right", 3, 0}, Case{"bottom", 1, 2}}) {
        SCOPED_TRACE(c.name);
        Canvas dst(4, 4, kBlack);
        dst.paint([](int, int) { return kBlack; });
        BitBlt(dst.dc, 0, 0, 4, 4, src.dc, c.srcX, c.srcY, SRCCOPY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                int sx = x + c.srcX, sy = y + c.srcY;
                bool inside = sx >= 0 && sx < 4 && sy >= 0 && sy < 4;
                EXPECT_EQ(dst.at(x, y), inside ? RGB(sx * 10 + 5, sy * 10 + 5, 200) : kBlack)
                    << x << "," << y;
            }
    }
}

// The 4x4 block at (2,2) is moved by (dx, dy) within the same bitmap. Pixels in the new position
// must show the original block, so the copy must not read pixels it has already overwritten. All
// other pixels, including the vacated part, keep their original colour.
TEST(GdiRaster, OverlappingBlitsWithinOneBitmapCopyAsIfThroughATemporary) {
    // Scrolling a picture inside its own bitmap, in each direction.
    struct Case {
        const char* name;
        int dx, dy;
    };
    const Case cases[] = {{"right", 2, 0}, {"left", -2, 0},    {"down", 0, 3},
                          {"up", 0, -3},   {"diagonal", 1, 1}, {"back diagonal", -1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas s(8, 8, kBlack);
        s.paint([](int x, int y) { return RGB(x * 30, y * 30, 99); });
        EXPECT_TRUE(BitBlt(s.dc, 2 + c.dx, 2 + c.dy, 4, 4, s.dc, 2, 2, SRCCOPY));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // For example, moving right by 2, pixel (4,2) must show the original (2,2),
                // RGB(60, 60, 99).
                int sx = x - c.dx, sy = y - c.dy;
                bool moved = x >= 2 + c.dx && x < 6 + c.dx && y >= 2 + c.dy && y < 6 + c.dy;
                COLORREF want = moved ? RGB(sx * 30, sy * 30, 99) : RGB(x * 30, y * 30, 99);
                // ASSERT ends the whole test at the first wrong pixel, rather than reporting every
                // pixel of a broken case.
                ASSERT_EQ(s.at(x, y), want) << x << "," << y;
            }
    }
}

// Doubles the left half across the full width in place. Destination column x must show original
// column x/2. For example, column 3 must be RGB(30,0,0), not the column 0 colour that column 1
// would hold if it were read after being overwritten.
TEST(GdiRaster, StretchingWithinOneBitmapReadsTheOriginalPixels) {
    Canvas s(8, 2, kBlack);
    s.paint([](int x, int) { return RGB(x * 30, 0, 0); });
    EXPECT_TRUE(StretchBlt(s.dc, 0, 0, 8, 2, s.dc, 0, 0, 4, 2, SRCCOPY));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(s.at(x, 0), RGB((x / 2) * 30, 0, 0)) << x;
}

// ---- Pixels ------------------------------------------------------------------------------------

TEST(GdiRaster, SetPixelAndGetPixelOnTrueColourAndOutsideTheBitmap) {
    // SetPixel returns the colour it actually stored. The canvas is 3x2, so x = 3 and y = 2 are
    // just past its edges, and reads and writes there give CLR_INVALID.
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        Canvas s(3, 2, kBlack, depth);
        EXPECT_EQ(SetPixel(s.dc, 2, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
        EXPECT_EQ(GetPixel(s.dc, 2, 1), RGB(1, 2, 3));
        EXPECT_EQ(GetPixel(s.dc, 3, 1), CLR_INVALID);
        EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
        EXPECT_EQ(GetPixel(s.dc, 0, 2), CLR_INVALID);
        EXPECT_EQ(SetPixel(s.dc, 5, 5, RGB(1, 2, 3)), CLR_INVALID);
    }
}

// Reads the surface memory directly: the pixel's bytes are blue, green, red, so as a little-endian
// DWORD red sits in bits 16-23, giving 0x112233. With a single row, px[1] is pixel (1,0).
TEST(GdiRaster, ThirtyTwoBitPixelsAreStoredBlueGreenRed) {
    Canvas s(2, 1, kBlack);
    SetPixelV(s.dc, 1, 0, RGB(0x11, 0x22, 0x33));
    const DWORD* px = static_cast<const DWORD*>(s.bits);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0x112233u);
}

// ---- Pattern brushes ---------------------------------------------------------------------------

COLORREF patternColour(int x, int y) {
    // Gives every cell of the 8x8 tile its own colour: red and green encode x and y, and blue
    // alternates like a checkerboard.
    return RGB(x * 30, y * 30, (x + y) % 2 ? 255 : 0);
}

// The tile repeats from the brush origin, so pixel (x,y) shows cell ((x - orgX) mod 8, (y - orgY)
// mod 8). Adding 8 keeps the left operand non-negative. For example, with origin (2,1), pixel
// (3,5) shows cell (1,4), RGB(30, 120, 255).
TEST(GdiRaster, ColourPatternBrushIsAlignedToTheBrushOriginNotToTheShape) {
    Canvas pattern(8, 8, kBlack);
    pattern.paint(patternColour);
    HBRUSH brush = CreatePatternBrush(pattern.bitmap);
    ASSERT_NE(brush, nullptr);

    struct Case {
        int orgX, orgY;
    };
    for (Case c : {Case{0, 0}, Case{2, 1}}) {
        // The two cases differ in orgX, so it alone identifies the case in a failure.
        SCOPED_TRACE(c.orgX);
        Canvas dst(20, 20, kBlack);
        dst.paint([](int, int) { return kBlack; });
        SetBrushOrgEx(dst.dc, c.orgX, c.orgY, nullptr);
        HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
        EXPECT_TRUE(PatBlt(dst.dc, 3, 5, 10, 9, PATCOPY));
        SelectObject(dst.dc, oldBrush);
        for (int y = 5; y < 14; ++y)
            for (int x = 3; x < 13; ++x)
                ASSERT_EQ(dst.at(x, y), patternColour((x - c.orgX + 8) % 8, (y - c.orgY + 8) % 8))
                    << x << "," << y;
        // The pixels just left and right of the 10-wide block must stay black.
        EXPECT_EQ(dst.at(2, 5), kBlack);
        EXPECT_EQ(dst.at(13, 5), kBlack);
    }
    DeleteObject(brush);
}

// The pattern canvas is destroyed at the end of the inner scope, before the brush is selected or
// used. The drawing must therefore come from pattern data the brush holds itself.
TEST(GdiRaster, PatternBrushOutlivesItsBitmap) {
    HBRUSH brush;
    {
        Canvas pattern(8, 8, kBlack);
        pattern.paint(patternColour);
        brush = CreatePatternBrush(pattern.bitmap);
    }
    Canvas dst(8, 8, kBlack);
    HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.at(x, y), patternColour(x, y)) << x << "," << y;
}

TEST(GdiRaster, MonochromePatternBrushTakesTheTextAndBackgroundColours) {
    // Rows of a checkerboard: 1 bits draw in the background colour, 0 bits in the text colour.
    std::vector<BYTE> rows;
    for (int y = 0; y < 8; ++y)
        rows.push_back(y % 2 ? 0x55 : 0xAA);
    // One byte per row of an 8-wide bitmap; as the check below reads it, the most significant bit
    // is the leftmost pixel.
    MonoCanvas mono(8, rows);
    HBRUSH brush = CreatePatternBrush(mono.bitmap);
    Canvas dst(8, 8, kBlack);
    SetTextColor(dst.dc, RGB(200, 0, 0));
    SetBkColor(dst.dc, RGB(0, 0, 200));
    HGDIOBJ oldBrush = SelectObject(dst.dc, brush);
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = (rows[y] >> (7 - x)) & 1;
            EXPECT_EQ(dst.at(x, y), set ? RGB(0, 0, 200) : RGB(200, 0, 0)) << x << "," << y;
        }
    // Moving the brush origin one to the right moves the checkerboard with it.
    brush = CreatePatternBrush(mono.bitmap);
    SetBrushOrgEx(dst.dc, 1, 0, nullptr);
    oldBrush = SelectObject(dst.dc, brush);
    EXPECT_TRUE(PatBlt(dst.dc, 0, 0, 8, 8, PATCOPY));
    SelectObject(dst.dc, oldBrush);
    DeleteObject(brush);
    // With the origin at x = 1, column x shows tile column x-1. Column 0 would show tile column 7
    // and is not checked.
    for (int x = 1; x < 8; ++x) {
        bool set = (rows[0] >> (7 - (x - 1))) & 1;
        EXPECT_EQ(dst.at(x, 0), set ? RGB(0, 0, 200) : RGB(200, 0, 0)) << x;
    }
}

// ---- Monochrome and colour ---------------------------------------------------------------------

const std::vector<BYTE> kMaskRows = {0xF0, 0x3C, 0x81, 0x00};

// The most significant bit is column 0 of the 8x4 mask; for example, row 0 (0xF0) sets columns
// 0-3.
bool maskBit(int x, int y) {
    return (kMaskRows[y] >> (7 - x)) & 1;
}

TEST(GdiRaster, MonochromeSourceTakesTheDestinationColours) {
    // Set bits (white) become the destination's background colour, clear bits its text colour;
    // the source DC's own colours do not matter.
    for (Blit how : {Blit::bitBlt, Blit::stretchBltSameSize}) {
        MonoCanvas mono(8, kMaskRows);
        // Distinctive source DC colours that would show up in the result if the blit used them.
        SetTextColor(mono.dc, RGB(1, 1, 1));
        SetBkColor(mono.dc, RGB(2, 2, 2));
        Canvas dst(8, 4, kBlack);
        SetTextColor(dst.dc, RGB(255, 0, 0));
        SetBkColor(dst.dc, RGB(0, 0, 255));
        if (how == Blit::bitBlt)
            BitBlt(dst.dc, 0, 0, 8, 4, mono.dc, 0, 0, SRCCOPY);
        else
            StretchBlt(dst.dc, 0, 0, 8, 4, mono.dc, 0, 0, 8, 4, SRCCOPY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(dst.at(x, y), maskBit(x, y) ? RGB(0, 0, 255) : RGB(255, 0, 0))
                    << x << "," << y;
    }
}

// A colour-to-monochrome blit sets exactly the pixels equal to the source DC's background colour
// and clears all others. The monochrome target starts with alternating full and empty rows, so
// both bit values must actually be written.
TEST(GdiRaster, ColourSourceBecomesWhiteWhereItMatchesItsBackgroundColour) {
    const COLORREF key = RGB(255, 0, 255);
    Canvas src(8, 4, kBlack);
    src.paint([&](int x, int y) { return maskBit(x, y) ? key : RGB(x * 20, 255 - y, 254); });
    // Near misses of the key stay black: only an exact match turns white.
    SetPixelV(src.dc, 7, 3, RGB(254, 0, 255));
    SetBkColor(src.dc, key);
    SetTextColor(src.dc, RGB(9, 9, 9));
    MonoCanvas mono(8, {0xFF, 0x00, 0xFF, 0x00});
    EXPECT_TRUE(BitBlt(mono.dc, 0, 0, 8, 4, src.dc, 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mono.bit(x, y), maskBit(x, y)) << x << "," << y;

    // The bitmap is one bit per pixel with rows padded to two bytes. The 8x4 bitmap therefore
    // takes 8 bytes, row y's pixels are in raw[y * 2], and the padding bytes go unchecked.
    BITMAP bm = {};
    ASSERT_EQ(GetObject(mono.bitmap, sizeof bm, &bm), (int)sizeof bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    BYTE raw[8] = {};
    ASSERT_EQ(GetBitmapBits(mono.bitmap, sizeof raw, raw), 8);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(raw[y * 2], kMaskRows[y]) << "row " << y;
}

// Width 8 with height -1 makes a top-down single row, at one bit per pixel with two table entries.
// RGBQUAD stores blue, green, red, so entry 0 is RGB(0x12, 0x34, 0x56) and entry 1 is RGB(0x33,
// 0x55, 0x77).
TEST(GdiRaster, OneBitDibSectionSourceUsesItsOwnColourTable) {
    // Unlike a monochrome DDB, a 1-bit DIB section has real colours in its table.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info = {{sizeof(BITMAPINFOHEADER), 8, -1, 1, 1, BI_RGB, 0, 0, 0, 2, 0},
              {{0x56, 0x34, 0x12, 0}, {0x77, 0x55, 0x33, 0}}};
    void* bits = nullptr;
    HDC src = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(src, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // 0x55 is 01010101, so even columns use entry 0 and odd columns entry 1.
    static_cast<BYTE*>(bits)[0] = 0x55;
    HGDIOBJ old = SelectObject(src, dib);
    Canvas dst(8, 1, kBlack);
    // With both destination colours black, any use of them instead of the table would turn the row
    // black.
    SetTextColor(dst.dc, kBlack);
    SetBkColor(dst.dc, kBlack);
    EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 8, 1, src, 0, 0, SRCCOPY));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(dst.at(x, 0), x % 2 ? RGB(0x33, 0x55, 0x77) : RGB(0x12, 0x34, 0x56)) << x;
    // The DIB is deselected before it and the DC are deleted.
    SelectObject(src, old);
    DeleteObject(dib);
    DeleteDC(src);
}

// Between two monochrome bitmaps the bits are copied as they are. The mismatched DC colours here
// would change the result if they were applied.
TEST(GdiRaster, MonochromeToMonochromeCopiesBitsWhateverTheColours) {
    MonoCanvas src(8, kMaskRows);
    MonoCanvas dst(8, {0, 0, 0, 0});
    SetTextColor(dst.dc, RGB(255, 0, 0));
    SetBkColor(dst.dc, RGB(0, 255, 0));
    SetTextColor(src.dc, RGB(0, 0, 255));
    SetBkColor(src.dc, RGB(0, 0, 0));
    BitBlt(dst.dc, 0, 0, 8, 4, src.dc, 0, 0, SRCCOPY);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dst.bit(x, y), maskBit(x, y)) << x << "," << y;
}

TEST(GdiRaster, MonochromeDestinationTreatsAColourBrushByBrightness) {
    // A fresh memory DC holds a 1x1 monochrome bitmap, so a compatible bitmap made from it is
    // monochrome too.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 1);
    BITMAP bm = {};
    GetObject(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // WHITENESS on the whole row and then BLACKNESS on the first two pixels; the boundary at x = 1
    // and 2 shows each pattern-only operation stays within its rectangle.
    PatBlt(dc, 0, 0, 4, 1, WHITENESS);
    EXPECT_EQ(GetPixel(dc, 0, 0), kWhite);
    PatBlt(dc, 0, 0, 2, 1, BLACKNESS);
    EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);
    EXPECT_EQ(GetPixel(dc, 2, 0), kWhite);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiRaster, ColoursDrawnOnMonochromeBecomeTheNearerOfBlackAndWhite) {
    // Row 0 starts clear and row 1 set, so each case must actually write white over black or black
    // over white.
    MonoCanvas mono(8, {0x00, 0xFF});
    struct Case {
        COLORREF colour;
        bool white;
    };
    // Colours close to white or black, each of which must land on the nearer extreme.
    const Case cases[] = {{RGB(250, 250, 250), true},
                          {RGB(5, 5, 5), false},
                          {RGB(255, 255, 240), true},
                          {RGB(0, 10, 0), false}};
    int x = 0;
    for (Case c : cases) {
        SCOPED_TRACE(c.colour);
        SetPixelV(mono.dc, x, 0, c.colour);
        SetPixelV(mono.dc, x, 1, c.colour);
        EXPECT_EQ(mono.bit(x, 0), c.white);
        EXPECT_EQ(mono.bit(x, 1), c.white);
        EXPECT_EQ(GetNearestColor(mono.dc, c.colour), c.white ? kWhite : kBlack);
        HBRUSH brush = CreateSolidBrush(c.colour);
        // The solid brush fill goes four columns to the right of the SetPixelV tests, covering two
        // rows; only row 0 is checked.
        RECT r = {x + 4, 0, x + 5, 2};
        FillRect(mono.dc, &r, brush);
        DeleteObject(brush);
        EXPECT_EQ(mono.bit(x + 4, 0), c.white);
        ++x;
    }
}

TEST(GdiRaster, TwoMaskTransparentBlitKeepsTheBackgroundWhereTheMaskIsSet) {
    const COLORREF key = RGB(255, 0, 255);
    Canvas sprite(8, 4, kBlack);
    sprite.paint([&](int x, int y) { return maskBit(x, y) ? key : RGB(10 + x, 20 + y, 30); });
    // The mask comes from the sprite itself: the key colour turns white.
    MonoCanvas mask(8, {0, 0, 0, 0});
    // With the key as the sprite's background colour, key pixels become set mask bits.
    SetBkColor(sprite.dc, key);
    BitBlt(mask.dc, 0, 0, 8, 4, sprite.dc, 0, 0, SRCCOPY);
    // The key colour in the sprite becomes black, so that ORing it leaves the background alone:
    // set mask bits arrive as the sprite DC's background (black), clear bits as its text (white).
    SetBkColor(sprite.dc, kBlack);
    SetTextColor(sprite.dc, kWhite);
    BitBlt(sprite.dc, 0, 0, 8, 4, mask.dc, 0, 0, SRCAND);
    Canvas screen(8, 4, kBlack);
    screen.paint([](int x, int y) { return RGB(100, 100 + x, 100 + y); });
    // For this screen, set mask bits arrive as white and keep the scene under AND, while clear
    // bits arrive as black and clear the pixels the sprite will occupy.
    SetBkColor(screen.dc, kWhite);
    SetTextColor(screen.dc, kBlack);
    BitBlt(screen.dc, 0, 0, 8, 4, mask.dc, 0, 0, SRCAND);
    // Where the mask is set, the sprite is black and the OR keeps the scene. Where it is clear,
    // the scene is black, so the OR shows the sprite pixel.
    BitBlt(screen.dc, 0, 0, 8, 4, sprite.dc, 0, 0, SRCPAINT);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            COLORREF want = maskBit(x, y) ? RGB(100, 100 + x, 100 + y) : RGB(10 + x, 20 + y, 30);
            EXPECT_EQ(screen.at(x, y), want) << x << "," << y;
        }
}

// ---- StretchBlt --------------------------------------------------------------------------------

// Where a negative extent starts differs by one pixel between GDI versions (at the origin pixel
// going backwards, or at the pixel before it), so these cases locate the drawn 4x3 block and the
// source block it shows, allow that one pixel, and then demand an exact mirror image and nothing
// drawn anywhere else.
struct MirrorCase {
    // Destination and source rectangles as passed to StretchBlt. flipX and flipY hold whether the
    // image should appear mirrored, which is when the signs of the two widths or heights differ.
    const char* name;
    int dstX, dstY, dstW, dstH;
    int srcX, srcY, srcW, srcH;
    bool flipX, flipY;
};

// Each case draws a 4x3 block whose top-left corner the checks expect at column 1 or 2 and row 1
// or 2.
const MirrorCase kMirrorCases[] = {
    {"destination horizontal", 6, 1, -4, 3, 1, 1, 4, 3, true, false},
    {"destination vertical", 1, 4, 4, -3, 1, 1, 4, 3, false, true},
    {"destination both", 6, 4, -4, -3, 1, 1, 4, 3, true, true},
    {"source horizontal", 1, 1, 4, 3, 5, 1, -4, 3, true, false},
    {"source vertical", 1, 1, 4, 3, 1, 4, 4, -3, false, true},
    {"source and destination cancel", 6, 1, -4, 3, 5, 1, -4, 3, false, false},
    {"none", 1, 1, 4, 3, 1, 1, 4, 3, false, false},
};

// Every source pixel has its own colour, from which its position can be read back.
COLORREF sourcePixel(int x, int y) {
    // Red and green hold 40n + 1 for the column and row. sourcePosition inverts this for colours
    // made here; for example, RGB(81, 41, 77) gives (2,1).
    return RGB(x * 40 + 1, y * 40 + 1, 77);
}
POINT sourcePosition(COLORREF c) {
    return {(GetRValue(c) - 1) / 40, (GetGValue(c) - 1) / 40};
}

TEST(GdiRaster, StretchBltMirrorsWhenTheSignsOfTheWidthsOrHeightsDiffer) {
    // Differs from every source pixel, whose blue is 77, so any change marks a drawn pixel.
    const COLORREF blank = RGB(1, 2, 3);
    Canvas src(6, 5, kBlack);
    src.paint(sourcePixel);
    for (const MirrorCase& c : kMirrorCases) {
        SCOPED_TRACE(c.name);
        Canvas dst(8, 7, kBlack);
        dst.paint([&](int, int) { return blank; });
        EXPECT_TRUE(StretchBlt(dst.dc, c.dstX, c.dstY, c.dstW, c.dstH, src.dc, c.srcX, c.srcY,
                               c.srcW, c.srcH, SRCCOPY));
        // Scans rows top to bottom for the first drawn pixel. Because the block is a rectangle,
        // that pixel is its top-left corner.
        int left = -1, top = -1;
        for (int y = 0; y < 7 && top < 0; ++y)
            for (int x = 0; x < 8 && top < 0; ++x)
                if (dst.at(x, y) != blank) left = x, top = y;
        // Also fails when nothing was drawn, since left stays -1.
        ASSERT_GE(left, 1) << "nothing drawn";
        EXPECT_LE(left, 2);
        EXPECT_LE(top, 2);
        // The source pixel shown at the block's first corner, and the block's source origin.
        POINT corner = sourcePosition(dst.at(left, top));
        // When mirrored horizontally, the top-left pixel shows the block's rightmost source
        // column, so the 4-wide block's source origin is three columns to its left. For example, a
        // corner showing (4,1) gives srcLeft 1.
        int srcLeft = c.flipX ? corner.x - 3 : corner.x;
        int srcTop = c.flipY ? corner.y - 2 : corner.y;
        // The source origin must be 1, or 2 only when the source extent itself is negative, which
        // is the one-pixel difference allowed.
        EXPECT_TRUE(srcLeft == 1 || (c.srcW < 0 && srcLeft == 2)) << srcLeft;
        EXPECT_TRUE(srcTop == 1 || (c.srcH < 0 && srcTop == 2)) << srcTop;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 8; ++x) {
                int bx = x - left, by = y - top;
                bool inside = bx >= 0 && bx < 4 && by >= 0 && by < 3;
                // A mirrored axis reads the source block from its far end: 3 - bx across, 2 - by
                // down.
                COLORREF want = inside ? sourcePixel(srcLeft + (c.flipX ? 3 - bx : bx),
                                                     srcTop + (c.flipY ? 2 - by : by))
                                       : blank;
                EXPECT_EQ(dst.at(x, y), want) << x << "," << y;
            }
    }
}

// Enlarging 2x2 to 6x4 makes each source pixel a 3x2 block whatever the stretch mode, so pixel
// (x,y) shows source (x/3, y/2).
TEST(GdiRaster, StretchBltEnlargingReplicatesPixelsInEveryMode) {
    Canvas src(2, 2, kBlack);
    src.paint(sourcePixel);
    for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR}) {
        SCOPED_TRACE(mode);
        Canvas dst(6, 4, kBlack);
        SetStretchBltMode(dst.dc, mode);
        EXPECT_EQ(GetStretchBltMode(dst.dc), mode);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 6, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(dst.at(x, y), sourcePixel(x / 3, y / 2)) << x << "," << y;
    }
}

TEST(GdiRaster, StretchBltShrinkingMonochromeFollowsTheStretchMode) {
    // Two source columns per destination column: ANDing keeps black, ORing keeps white.
    MonoCanvas src(8, {0xAA});
    struct Case {
        int mode;
        COLORREF want;
    };
    for (Case c : {Case{BLACKONWHITE, kBlack}, Case{WHITEONBLACK, kWhite}}) {
        SCOPED_TRACE(c.mode);
        MonoCanvas dst(4, {0x00});
        SetStretchBltMode(dst.dc, c.mode);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 1, src.dc, 0, 0, 8, 1, SRCCOPY));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(dst.dc, x, 0), c.want) << x;
    }
}

TEST(GdiRaster, StretchBltShrinkingColourFollowsTheStretchMode) {
    // Pairs of source columns fold into one: ANDed, ORed, or one of them kept. (The destination
    // is two wide: GDI treats a one-pixel-wide destination specially.)
    const COLORREF a = RGB(0xF0, 0x0F, 0xFF), b = RGB(0x3C, 0xFF, 0x0F);
    const COLORREF c = RGB(0x81, 0x42, 0x24), d = RGB(0x18, 0x99, 0x66);
    Canvas src(4, 1, kBlack);
    const COLORREF row[4] = {a, b, c, d};
    for (int x = 0; x < 4; ++x)
        SetPixelV(src.dc, x, 0, row[x]);
    struct Case {
        int mode;
        std::vector<COLORREF> first, second;
    };
    // AND and OR on COLORREF values work per channel. COLORONCOLOR drops one pixel of each pair,
    // so either may appear.
    const Case cases[] = {
        {BLACKONWHITE, {a & b}, {c & d}},
        {WHITEONBLACK, {a | b}, {c | d}},
        {COLORONCOLOR, {a, b}, {c, d}},
    };
    auto oneOf = [](COLORREF got, const std::vector<COLORREF>& allowed) {
        for (COLORREF x : allowed)
            if (got == x) return true;
        return false;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        Canvas dst(2, 1, kBlack);
        SetStretchBltMode(dst.dc, k.mode);
        EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 1, SRCCOPY));
        EXPECT_TRUE(oneOf(dst.at(0, 0), k.first)) << std::hex << dst.at(0, 0);
        EXPECT_TRUE(oneOf(dst.at(1, 0), k.second)) << std::hex << dst.at(1, 0);
    }
}

// Each destination pixel covers a 2x2 source block holding two of each colour. The averages are
// red (0 + 200) / 2 = 100, green (50 + 100) / 2 = 75 and blue (100 + 0) / 2 = 50, with 2 allowed
// for rounding.
TEST(GdiRaster, HalftoneShrinkingAveragesTheFoldedPixels) {
    Canvas src(4, 2, kBlack);
    src.paint([](int x, int) { return x % 2 ? RGB(200, 100, 0) : RGB(0, 50, 100); });
    Canvas dst(2, 1, kBlack);
    // SetStretchBltMode returns the previous mode, which on a new canvas is the default
    // BLACKONWHITE.
    EXPECT_EQ(SetStretchBltMode(dst.dc, HALFTONE), BLACKONWHITE);
    // The brush origin is set again after switching to HALFTONE, as that mode requires.
    SetBrushOrgEx(dst.dc, 0, 0, nullptr);
    EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
    for (int x = 0; x < 2; ++x) {
        COLORREF got = dst.at(x, 0);
        EXPECT_NEAR(GetRValue(got), 100, 2) << x;
        EXPECT_NEAR(GetGValue(got), 75, 2) << x;
        EXPECT_NEAR(GetBValue(got), 50, 2) << x;
    }
}

TEST(GdiRaster, DefaultStretchModeIsBlackOnWhite) {
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    // The return value is the previous mode, confirming the default a second way.
    EXPECT_EQ(SetStretchBltMode(dc, COLORONCOLOR), BLACKONWHITE);
    DeleteDC(dc);
}

} // namespace
