// Stretch modes: how StretchBlt and StretchDIBits fold the source pixels a shrink squeezes into
// one destination pixel (AND, OR, drop or average), and that enlarging and mirroring do not
// depend on the mode.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <climits>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A 4x2 source whose channels mix set and clear bits, so that AND, OR, picking one pixel and
// averaging all give different answers. Shrunk to 2x1, the left destination pixel stands for
// columns 0-1 of both rows, the right one for columns 2-3.
constexpr COLORREF kSource[2][4] = {
    {RGB(0xFF, 0x80, 0x10), RGB(0xF0, 0x0F, 0x33), RGB(0x01, 0x02, 0x04), RGB(0x80, 0x40, 0x20)},
    {RGB(0xCC, 0xAA, 0x55), RGB(0x3C, 0xFF, 0x99), RGB(0x11, 0x22, 0x44), RGB(0xFE, 0xDC, 0xBA)},
};

using Channel = std::function<int(std::initializer_list<int>)>;

int andOf(std::initializer_list<int> v) {
    int r = 0xFF;
    for (int c : v) {
        r &= c;
    }
    return r;
}
int orOf(std::initializer_list<int> v) {
    int r = 0;
    for (int c : v) {
        r |= c;
    }
    return r;
}
// Rounded to nearest, halves up.
int meanOf(std::initializer_list<int> v) {
    int sum = 0;
    for (int c : v) {
        sum += c;
    }
    int n = static_cast<int>(v.size());
    return (sum + n / 2) / n;
}

// The expected colour of destination pixel `i` (0 or 1) when its block folds channel by channel.
COLORREF folded(const Channel& f, int i) {
    const COLORREF a = kSource[0][2 * i], b = kSource[0][2 * i + 1];
    const COLORREF c = kSource[1][2 * i], d = kSource[1][2 * i + 1];
    return RGB(f({GetRValue(a), GetRValue(b), GetRValue(c), GetRValue(d)}),
               f({GetGValue(a), GetGValue(b), GetGValue(c), GetGValue(d)}),
               f({GetBValue(a), GetBValue(b), GetBValue(c), GetBValue(d)}));
}

struct ModeCase {
    const char* name;
    int mode;
    COLORREF left;
    COLORREF right;
};

// Dropping keeps the pixel under each destination pixel's centre: column 1 or 3 of row 1.
const ModeCase kModes[] = {
    {"BLACKONWHITE", BLACKONWHITE, folded(andOf, 0), folded(andOf, 1)},
    {"WHITEONBLACK", WHITEONBLACK, folded(orOf, 0), folded(orOf, 1)},
    {"COLORONCOLOR", COLORONCOLOR, kSource[1][1], kSource[1][3]},
    {"HALFTONE", HALFTONE, folded(meanOf, 0), folded(meanOf, 1)},
};

// The source as a bottom-up 32-bit DIB, as StretchDIBits callers usually hand it over.
struct SourceDib {
    BITMAPINFO info{};
    std::vector<uint32_t> bits;
    SourceDib() {
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        for (int y = 1; y >= 0; --y) {
            for (COLORREF c : kSource[y]) {
                bits.push_back((uint32_t{GetRValue(c)} << 16) | (uint32_t{GetGValue(c)} << 8) |
                               GetBValue(c));
            }
        }
    }
};

void paintSource(Canvas& src) {
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            SetPixel(src.dc, x, y, kSource[y][x]);
        }
    }
}

TEST(GdiStretch, ModeIsBlackOnWhiteUntilChangedAndInvalidModesAreRefused) {
    Canvas c(1, 1, 0);
    EXPECT_EQ(GetStretchBltMode(c.dc), BLACKONWHITE);
    EXPECT_EQ(STRETCH_ANDSCANS, BLACKONWHITE);
    EXPECT_EQ(STRETCH_ORSCANS, WHITEONBLACK);
    EXPECT_EQ(STRETCH_DELETESCANS, COLORONCOLOR);
    EXPECT_EQ(STRETCH_HALFTONE, HALFTONE);
    EXPECT_EQ(SetStretchBltMode(c.dc, HALFTONE), BLACKONWHITE);
    // Halftoning callers move the brush origin afterwards; doing so or not is no error.
    POINT previous{-1, -1};
    EXPECT_TRUE(SetBrushOrgEx(c.dc, 0, 0, &previous));
    EXPECT_EQ(GetStretchBltMode(c.dc), HALFTONE);
    for (int bad : {0, 5, -1}) {
        EXPECT_EQ(SetStretchBltMode(c.dc, bad), 0) << bad;
    }
    EXPECT_EQ(GetStretchBltMode(c.dc), HALFTONE);
    int saved = SaveDC(c.dc);
    SetStretchBltMode(c.dc, COLORONCOLOR);
    RestoreDC(c.dc, saved);
    EXPECT_EQ(GetStretchBltMode(c.dc), HALFTONE);
    EXPECT_EQ(SetStretchBltMode(nullptr, COLORONCOLOR), 0);
}

TEST(GdiStretch, ShrinkingFoldsEachBlockAsTheModeSays) {
    Canvas src(4, 2, 0);
    paintSource(src);
    SourceDib dib;
    for (const ModeCase& m : kModes) {
        SCOPED_TRACE(m.name);
        Canvas viaBlt(2, 1, 0);
        SetStretchBltMode(viaBlt.dc, m.mode);
        ASSERT_TRUE(StretchBlt(viaBlt.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
        EXPECT_EQ(viaBlt.at(0, 0), m.left);
        EXPECT_EQ(viaBlt.at(1, 0), m.right);

        Canvas viaDib(2, 1, 0);
        SetStretchBltMode(viaDib.dc, m.mode);
        ASSERT_EQ(StretchDIBits(viaDib.dc, 0, 0, 2, 1, 0, 0, 4, 2, dib.bits.data(), &dib.info,
                                DIB_RGB_COLORS, SRCCOPY),
                  2);
        EXPECT_EQ(viaDib.at(0, 0), m.left);
        EXPECT_EQ(viaDib.at(1, 0), m.right);
    }
}

TEST(GdiStretch, MirroredShrinksFoldTheSameBlocksInReverse) {
    Canvas src(4, 2, 0);
    paintSource(src);
    for (const ModeCase& m : kModes) {
        if (m.mode == COLORONCOLOR) {
            continue; // which pixel survives a mirrored drop is not a folding question
        }
        SCOPED_TRACE(m.name);
        // Mirrored by a negative destination width, then by a negative source width.
        Canvas a(2, 1, 0);
        SetStretchBltMode(a.dc, m.mode);
        ASSERT_TRUE(StretchBlt(a.dc, 2, 0, -2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
        EXPECT_EQ(a.at(0, 0), m.right);
        EXPECT_EQ(a.at(1, 0), m.left);
        Canvas b(2, 1, 0);
        SetStretchBltMode(b.dc, m.mode);
        ASSERT_TRUE(StretchBlt(b.dc, 0, 0, 2, 1, src.dc, 4, 0, -4, 2, SRCCOPY));
        EXPECT_EQ(b.at(0, 0), m.right);
        EXPECT_EQ(b.at(1, 0), m.left);
    }
}

TEST(GdiStretch, EnlargingReplicatesPixelsInEveryMode) {
    Canvas src(2, 1, 0);
    SetPixel(src.dc, 0, 0, RGB(10, 20, 30));
    SetPixel(src.dc, 1, 0, RGB(200, 100, 50));
    for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
        SCOPED_TRACE(mode);
        Canvas dst(4, 2, 0);
        SetStretchBltMode(dst.dc, mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 2, src.dc, 0, 0, 2, 1, SRCCOPY));
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(dst.at(0, y), RGB(10, 20, 30));
            EXPECT_EQ(dst.at(1, y), RGB(10, 20, 30));
            EXPECT_EQ(dst.at(2, y), RGB(200, 100, 50));
            EXPECT_EQ(dst.at(3, y), RGB(200, 100, 50));
        }
        ASSERT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 1, src.dc, 0, 0, 2, 1, SRCCOPY));
        EXPECT_EQ(dst.at(0, 0), RGB(200, 100, 50));
        EXPECT_EQ(dst.at(3, 0), RGB(10, 20, 30));
    }
}

// Eight source pixels, each with its own bit, ORed into three: every bit must land in exactly
// one destination pixel, whatever the uneven block sizes, along either axis.
TEST(GdiStretch, UnevenShrinksCountEverySourcePixelOnce) {
    struct Axis {
        const char* name;
        bool vertical;
    };
    for (Axis axis : {Axis{"across", false}, Axis{"down", true}}) {
        SCOPED_TRACE(axis.name);
        const int w = axis.vertical ? 1 : 8;
        const int h = axis.vertical ? 8 : 1;
        Canvas src(w, h, 0);
        for (int i = 0; i < 8; ++i) {
            SetPixel(src.dc, axis.vertical ? 0 : i, axis.vertical ? i : 0, RGB(0, 0, 1 << i));
        }
        const int dw = axis.vertical ? 1 : 3;
        const int dh = axis.vertical ? 3 : 1;
        Canvas dst(dw, dh, 0);
        SetStretchBltMode(dst.dc, WHITEONBLACK);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, dw, dh, src.dc, 0, 0, w, h, SRCCOPY));
        int seen = 0;
        for (int i = 0; i < 3; ++i) {
            int bits = GetBValue(dst.at(axis.vertical ? 0 : i, axis.vertical ? i : 0));
            EXPECT_NE(bits, 0) << "pixel " << i << " folded nothing";
            EXPECT_EQ(bits & seen, 0) << "pixel " << i << " repeats a source pixel";
            seen |= bits;
        }
        EXPECT_EQ(seen, 0xFF);
    }
}

TEST(GdiStretch, ClippedShrinksFoldTheBlocksOfTheVisiblePixels) {
    Canvas src(4, 2, 0);
    paintSource(src);
    Canvas dst(2, 1, RGB(1, 2, 3));
    SetStretchBltMode(dst.dc, WHITEONBLACK);
    ExcludeClipRect(dst.dc, 0, 0, 1, 1);
    ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(dst.at(1, 0), folded(orOf, 1));
    SelectClipRgn(dst.dc, nullptr);
    EXPECT_EQ(dst.at(0, 0), RGB(1, 2, 3));
}

// A one-pixel black line in a white monochrome bitmap, shrunk to half its size onto colour.
// AND keeps the line in the text colour (its bits are ANDed before they become colours), OR
// loses it, dropping loses it when it falls between the kept columns, and halftone greys it.
TEST(GdiStretch, MonochromeLinesSurviveOnlyTheModesMadeForThem) {
    struct LineCase {
        const char* name;
        int mode;
        COLORREF expected;
    };
    constexpr COLORREF kText = RGB(0, 0, 255);
    constexpr COLORREF kBack = RGB(255, 255, 0);
    const LineCase cases[] = {
        {"BLACKONWHITE", BLACKONWHITE, kText},
        {"WHITEONBLACK", WHITEONBLACK, kBack},
        {"COLORONCOLOR", COLORONCOLOR, kBack},
        // Half the block is line: every channel is the mean of text and background, rounded.
        {"HALFTONE", HALFTONE, RGB(128, 128, 128)},
    };
    MonoCanvas line(4, 4, WHITENESS);
    PatBlt(line.dc, 0, 0, 1, 4, BLACKNESS);
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas dst(2, 2, RGB(9, 9, 9));
        SetTextColor(dst.dc, kText);
        SetBkColor(dst.dc, kBack);
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 2, 2, line.dc, 0, 0, 4, 4, SRCCOPY));
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(dst.at(0, y), c.expected);
            EXPECT_EQ(dst.at(1, y), kBack);
        }
    }
}

// Monochrome to monochrome: the bits fold as they are, and halftone takes the nearer of black
// and white (three quarters black is black).
TEST(GdiStretch, MonochromeShrinksOntoMonochromeFoldTheBits) {
    struct BitsCase {
        const char* name;
        int mode;
        bool white;
    };
    const BitsCase cases[] = {
        {"BLACKONWHITE", BLACKONWHITE, false},
        {"WHITEONBLACK", WHITEONBLACK, true},
        {"HALFTONE", HALFTONE, false},
    };
    MonoCanvas src(2, 2, WHITENESS);
    PatBlt(src.dc, 0, 0, 2, 2, BLACKNESS);
    SetPixel(src.dc, 1, 1, RGB(255, 255, 255));
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        MonoCanvas dst(1, 1, WHITENESS);
        SetStretchBltMode(dst.dc, c.mode);
        ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 2, 2, SRCCOPY));
        EXPECT_EQ(GetPixel(dst.dc, 0, 0), c.white ? RGB(255, 255, 255) : RGB(0, 0, 0));
    }
}

// DrawIconEx resizes by whole pixels whatever the DC's mode: folding the mask and the colours
// separately would mix them at the edges. The DC keeps its own mode.
TEST(GdiStretch, ShrunkIconsKeepWholePixelsAndLeaveTheModeAlone) {
    constexpr COLORREF kColumns[4] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 0, 0), RGB(0, 0, 200)};
    Canvas colour(4, 4, 0);
    for (int x = 0; x < 4; ++x) {
        RECT r{x, 0, x + 1, 4};
        HBRUSH brush = CreateSolidBrush(kColumns[x]);
        FillRect(colour.dc, &r, brush);
        DeleteObject(brush);
    }
    // Columns 0 and 2 are transparent.
    MonoCanvas mask(4, 4, WHITENESS);
    PatBlt(mask.dc, 1, 0, 1, 4, BLACKNESS);
    PatBlt(mask.dc, 3, 0, 1, 4, BLACKNESS);
    ICONINFO info{TRUE, 0, 0, mask.bitmap, colour.bitmap};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    for (int mode : {BLACKONWHITE, WHITEONBLACK, HALFTONE}) {
        SCOPED_TRACE(mode);
        Canvas dst(2, 2, RGB(0, 255, 0));
        SetStretchBltMode(dst.dc, mode);
        ASSERT_TRUE(DrawIconEx(dst.dc, 0, 0, icon, 2, 2, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(dst.at(0, 0), RGB(200, 0, 0));
        EXPECT_EQ(dst.at(1, 1), RGB(0, 0, 200));
        EXPECT_EQ(GetStretchBltMode(dst.dc), mode);
    }
    DestroyIcon(icon);
}

// Extents far beyond any bitmap (a skin's arithmetic gone wrong) cost only the pixels that can be
// seen, and never overflow.
TEST(GdiStretch, HugeExtentsWorkOnlyOnTheVisiblePixels) {
    constexpr int kBig = 2000000000;
    constexpr COLORREF kBefore = RGB(7, 7, 7);
    constexpr COLORREF kCorner = RGB(200, 100, 50);
    constexpr COLORREF kRest = RGB(90, 90, 90);
    struct HugeCase {
        const char* name;
        int x, y, w, h;     // destination
        int sx, sy, sw, sh; // source
        COLORREF dropped;   // the destination's (0, 0) afterwards, COLORONCOLOR
        COLORREF folded;    // and BLACKONWHITE
    };
    const HugeCase cases[] = {
        {"enormous destination", 0, 0, kBig, kBig, 0, 0, 2, 2, kCorner, kCorner},
        // The visible pixels are the mirrored image's last ones: the source's first column.
        {"enormous mirrored destination", 4, 4, -kBig, -kBig, 0, 0, 2, 2, kCorner, kCorner},
        {"destination at the far end", INT_MAX - 10, 0, 2000, 4, 0, 0, 2, 2, kBefore, kBefore},
        {"destination ending before the bitmap", 0, 0, -INT_MAX, 4, 0, 0, 2, 2, kBefore, kBefore},
        // Each destination pixel stands for half a billion source pixels: the first one's
        // centre lies outside the bitmap, but its block holds the whole bitmap, ANDed.
        {"enormous source", 0, 0, 4, 4, 0, 0, kBig, kBig, kBefore, kCorner & kRest},
        {"source far outside", 0, 0, 4, 4, -kBig, -kBig, 2, 2, kBefore, kBefore},
    };
    Canvas src(4, 4, kRest);
    SetPixel(src.dc, 0, 0, kCorner);
    for (const HugeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int mode : {COLORONCOLOR, BLACKONWHITE}) {
            Canvas dst(4, 4, kBefore);
            SetStretchBltMode(dst.dc, mode);
            StretchBlt(dst.dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, c.sw, c.sh, SRCCOPY);
            EXPECT_EQ(dst.at(0, 0), mode == COLORONCOLOR ? c.dropped : c.folded) << mode;
        }
    }
    Canvas dst(4, 4, kBefore);
    ASSERT_TRUE(PatBlt(dst.dc, -kBig, -kBig, INT_MAX, INT_MAX, WHITENESS));
    EXPECT_EQ(dst.at(3, 3), RGB(255, 255, 255));
    SourceDib dib;
    ASSERT_NE(StretchDIBits(dst.dc, 0, 0, kBig, kBig, 0, 0, 4, 2, dib.bits.data(), &dib.info,
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(dst.at(3, 3), kSource[0][0]);
}

} // namespace
