// Fonts and text: metrics follow the LOGFONT, and DrawText's flags are checked by relations
// between measurements and drawn ink rather than by any font's exact pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 160);

class GdiText : public testing::Test {
protected:
    void SetUp() override {
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), kWidth, -kHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc_ = CreateCompatibleDC(nullptr);
        oldBitmap_ = SelectObject(dc_, bitmap_);
        font_ = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        oldFont_ = SelectObject(dc_, font_);
        SetTextColor(dc_, kInk);
        SetBkMode(dc_, TRANSPARENT);
        clear();
    }
    void TearDown() override {
        SelectObject(dc_, oldFont_);
        SelectObject(dc_, oldBitmap_);
        DeleteObject(font_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    void clear() { PatBlt(dc_, 0, 0, kWidth, kHeight, WHITENESS); }

    // Bounding box of every pixel that is not paper.
    RECT ink() {
        RECT box{kWidth, kHeight, -1, -1};
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                if (GetPixel(dc_, x, y) != kPaper) {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        return box;
    }
    SIZE extent(const char* text) {
        SIZE size{};
        EXPECT_TRUE(GetTextExtentPoint32(dc_, text, static_cast<int>(std::strlen(text)), &size));
        return size;
    }
    TEXTMETRIC metrics() {
        TEXTMETRIC tm{};
        EXPECT_TRUE(GetTextMetrics(dc_, &tm));
        return tm;
    }
    RECT calc(const char* text, RECT r, UINT format) {
        DrawText(dc_, text, -1, &r, format | DT_CALCRECT);
        return r;
    }

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 120;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
};

TEST_F(GdiText, HeightsFollowTheLogfontSign) {
    for (int h : {10, 13, 20, 32}) {
        SCOPED_TRACE(h);
        HFONT character = CreateFont(-h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        HFONT cell = CreateFont(h, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        SelectObject(dc_, character);
        TEXTMETRIC tm = metrics();
        EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, h, 1) << "negative: character height";
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        SelectObject(dc_, cell);
        tm = metrics();
        EXPECT_LE(tm.tmHeight, h) << "positive: cell height";
        EXPECT_GE(tm.tmHeight, h - 2);
        SelectObject(dc_, font_);
        DeleteObject(character);
        DeleteObject(cell);
    }
}

TEST_F(GdiText, WeightsStylesAndFacesChangeTheText) {
    const LONG normal = extent("Heading Text").cx;
    HFONT bold = CreateFont(-13, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc_, bold);
    EXPECT_GT(extent("Heading Text").cx, normal);
    EXPECT_EQ(metrics().tmWeight, FW_BOLD);

    HFONT mono = CreateFont(-13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
    SelectObject(dc_, mono);
    EXPECT_EQ(extent("iiii").cx, extent("WWWW").cx) << "Courier stands in as a fixed-pitch face";
    EXPECT_EQ(metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    char face[LF_FACESIZE] = {};
    GetTextFace(dc_, sizeof(face), face);
    EXPECT_STREQ(face, "Courier New");

    HFONT underlined = CreateFont(-13, 0, 0, 0, 0, 0, TRUE, 0, 0, 0, 0, 0, 0, "Arial");
    SelectObject(dc_, underlined);
    EXPECT_TRUE(metrics().tmUnderlined);
    TextOut(dc_, 10, 10, "_", 0);
    TextOut(dc_, 10, 10, "ab", 2);
    RECT withLine = ink();
    SelectObject(dc_, font_);
    clear();
    TextOut(dc_, 10, 10, "ab", 2);
    RECT plain = ink();
    EXPECT_GT(withLine.bottom, plain.bottom) << "the underline lies below the letters";
    for (HFONT f : {bold, mono, underlined}) {
        DeleteObject(f);
    }
}

TEST_F(GdiText, TextOutDrawsOnlyTextColourAndFillsTheCellWhenOpaque) {
    ASSERT_TRUE(TextOut(dc_, 5, 5, "Mixed Text 123", 14));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            COLORREF c = GetPixel(dc_, x, y);
            ASSERT_TRUE(c == kPaper || c == kInk) << "no anti-aliased shades at " << x << "," << y;
        }
    }
    RECT box = ink();
    SIZE size = extent("Mixed Text 123");
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 5 + size.cx + 1);
    EXPECT_GE(box.top, 5);
    EXPECT_LE(box.bottom, 5 + size.cy);

    clear();
    SetBkMode(dc_, OPAQUE);
    SetBkColor(dc_, RGB(255, 255, 0));
    TextOut(dc_, 5, 5, "x", 1);
    SIZE one = extent("x");
    EXPECT_EQ(GetPixel(dc_, 5, 5), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 5 + one.cx - 1, 5 + one.cy - 1), RGB(255, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 5 + one.cx, 5), kPaper);
}

TEST_F(GdiText, ExtTextOutOpaqueAndClippedRectangles) {
    RECT r{20, 20, 40, 30};
    ASSERT_TRUE(ExtTextOut(dc_, 20, 20, ETO_OPAQUE | ETO_CLIPPED, &r, "WWWWWWWWWW", 10, nullptr));
    SetBkColor(dc_, kPaper);
    // The opaque fill uses the background colour, even in transparent mode.
    RECT box = ink();
    EXPECT_GE(box.left, 20);
    EXPECT_LE(box.right, 40);
    EXPECT_LE(box.bottom, 30);
    SetBkColor(dc_, RGB(0, 255, 0));
    ASSERT_TRUE(ExtTextOut(dc_, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr));
    EXPECT_EQ(GetPixel(dc_, 39, 29), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc_, 40, 30), kPaper);
}

TEST_F(GdiText, CalcRectMeasuresOneLineAsItsExtent) {
    SIZE size = extent("Contact list");
    RECT r = calc("Contact list", RECT{10, 10, 11, 11}, DT_SINGLELINE);
    EXPECT_EQ(r.right - r.left, size.cx);
    EXPECT_EQ(r.bottom - r.top, metrics().tmHeight);
    EXPECT_EQ(r.left, 10);
}

// Bytes 0x80-0x9F are the Windows-1252 characters (euro, dashes, quotes, trademark), drawn and
// measured as such rather than as invisible control characters.
TEST_F(GdiText, HighBlockBytesAreDrawnAndMeasuredAsWindows1252Characters) {
    struct Glyph {
        const char* text;
        const char* name;
    };
    const Glyph glyphs[] = {{"\x80", "euro"},        {"\x85", "ellipsis"}, {"\x93", "left quote"},
                            {"\x94", "right quote"}, {"\x96", "en dash"},  {"\x97", "em dash"},
                            {"\x99", "trademark"},   {"\x8A", "S caron"}};
    std::vector<int> inkWidths;
    for (const Glyph& g : glyphs) {
        SCOPED_TRACE(g.name);
        clear();
        SIZE size = extent(g.text);
        EXPECT_GT(size.cx, 1);
        ASSERT_TRUE(TextOut(dc_, 10, 10, g.text, 1));
        RECT box = ink();
        ASSERT_LT(box.left, box.right) << "nothing drawn";
        EXPECT_GE(box.left, 10);
        EXPECT_LE(box.right, 10 + size.cx + 1);
        inkWidths.push_back(box.right - box.left);
    }
    EXPECT_GT(extent("\x97").cx, extent("\x96").cx) << "an em dash is longer than an en dash";
    EXPECT_GT(inkWidths[5], inkWidths[4]);
}

// Every entry point converts the same way, so what is measured is what is drawn.
TEST_F(GdiText, HighBlockTextMeasuresAndDrawsAlikeThroughEveryEntryPoint) {
    const char* text = "\x93Price\x94 \x96 5\x80 \x85 VEK\x99";
    const int length = static_cast<int>(std::strlen(text));
    auto snapshot = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back(GetPixel(dc_, x, y));
            }
        }
        return pixels;
    };
    SIZE size = extent(text);
    ASSERT_TRUE(TextOut(dc_, 4, 4, text, length));
    std::vector<COLORREF> byTextOut = snapshot();
    RECT box = ink();
    EXPECT_LE(box.right, 4 + size.cx + 1);
    EXPECT_GE(box.right, 4 + size.cx - 3) << "the trademark sign ends the drawn text";

    clear();
    RECT r{4, 4, kWidth, kHeight};
    DrawText(dc_, text, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(snapshot(), byTextOut) << "DrawText draws what TextOut draws";
    RECT calcRect = calc(text, RECT{0, 0, 1, 1}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(calcRect.right - calcRect.left, size.cx);

    clear();
    ASSERT_TRUE(ExtTextOut(dc_, 4, 4, 0, nullptr, text, static_cast<UINT>(length), nullptr));
    EXPECT_EQ(snapshot(), byTextOut) << "ExtTextOut draws what TextOut draws";

    clear();
    SetTextAlign(dc_, TA_UPDATECP);
    MoveToEx(dc_, 4, 4, nullptr);
    ASSERT_TRUE(TextOut(dc_, 0, 0, text, length));
    POINT after{};
    MoveToEx(dc_, 0, 0, &after);
    EXPECT_EQ(after.x, 4 + size.cx) << "the current position moves by the extent";
    SetTextAlign(dc_, TA_LEFT | TA_TOP);
}

// Text is rendered only where the DC can show it; the pixels that are shown must not depend on
// how much of the run is cut off, by a clip or by the bitmap's edge, with or without advances.
TEST_F(GdiText, ClippedOrShiftedTextShowsTheSamePixels) {
    const char* text = "Clipped _text_ with italics? Wide WWW and thin iii";
    const int length = static_cast<int>(std::strlen(text));
    std::vector<INT> advances(static_cast<size_t>(length), 9);
    auto snapshot = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                pixels.push_back(GetPixel(dc_, x, y));
            }
        }
        return pixels;
    };
    const INT* choices[] = {nullptr, advances.data()};
    for (const INT* dx : choices) {
        SCOPED_TRACE(dx == nullptr ? "own advances" : "given advances");
        clear();
        ASSERT_TRUE(ExtTextOut(dc_, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        const std::vector<COLORREF> whole = snapshot();

        clear();
        IntersectClipRect(dc_, 40, 0, 90, kHeight);
        ASSERT_TRUE(ExtTextOut(dc_, 0, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        SelectClipRgn(dc_, nullptr);
        const std::vector<COLORREF> clipped = snapshot();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                size_t i = static_cast<size_t>(y * kWidth + x);
                COLORREF expected = x >= 40 && x < 90 ? whole[i] : kPaper;
                ASSERT_EQ(clipped[i], expected) << x << "," << y;
            }
        }

        clear();
        constexpr int kShift = 37;
        ASSERT_TRUE(ExtTextOut(dc_, -kShift, 10, 0, nullptr, text, static_cast<UINT>(length), dx));
        const std::vector<COLORREF> shifted = snapshot();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x + kShift < kWidth; ++x) {
                ASSERT_EQ(shifted[static_cast<size_t>(y * kWidth + x)],
                          whole[static_cast<size_t>(y * kWidth + x + kShift)])
                    << x << "," << y;
            }
        }
    }
}

TEST_F(GdiText, EnormousRunsAndAdvancesDrawOnlyWhatFits) {
    std::string many(100000, 'W');
    ASSERT_TRUE(TextOut(dc_, 0, 0, many.c_str(), static_cast<int>(many.size())));
    EXPECT_NE(GetPixel(dc_, kWidth / 2, metrics().tmAscent / 2), kPaper) << "the visible part";
    clear();
    const INT huge[3] = {1000000000, 1000000000, 1000000000};
    ASSERT_TRUE(ExtTextOut(dc_, 5, 5, 0, nullptr, "WWW", 3, huge));
    RECT box = ink();
    ASSERT_LT(box.left, box.right) << "the first letter is drawn";
    EXPECT_GE(box.left, 5);
    EXPECT_LE(box.right, 5 + extent("W").cx + 1) << "only the first letter is on the bitmap";
}

TEST_F(GdiText, PrefixesAreRemovedAndUnderlinedUnlessNoPrefix) {
    const LONG file = extent("File").cx;
    EXPECT_EQ(calc("&File", RECT{0, 0, 200, 50}, DT_SINGLELINE).right, file);
    EXPECT_EQ(calc("&File", RECT{0, 0, 200, 50}, DT_SINGLELINE | DT_NOPREFIX).right,
              extent("&File").cx);
    EXPECT_EQ(calc("A&&B", RECT{0, 0, 200, 50}, DT_SINGLELINE).right, extent("A&B").cx);

    RECT r{10, 10, 200, 60};
    DrawText(dc_, "&File", -1, &r, DT_SINGLELINE);
    RECT prefixed = ink();
    clear();
    DrawText(dc_, "File", -1, &r, DT_SINGLELINE);
    RECT plain = ink();
    EXPECT_GT(prefixed.bottom, plain.bottom) << "the prefixed letter is underlined";
}

TEST_F(GdiText, WordBreakWrapsWithinTheWidth) {
    const char* text = "one two three four five six seven";
    const int width = extent("three four").cx + 2;
    RECT r = calc(text, RECT{0, 0, width, 10}, DT_WORDBREAK);
    const int lineHeight = metrics().tmHeight;
    EXPECT_GT(r.bottom, lineHeight) << "more than one line";
    EXPECT_EQ(r.bottom % lineHeight, 0);
    EXPECT_LE(r.right, width);
    RECT single = calc(text, RECT{0, 0, width, 10}, 0);
    EXPECT_EQ(single.bottom, lineHeight) << "no wrapping without DT_WORDBREAK";
    EXPECT_GT(single.right, width);

    RECT lines = calc("first\nsecond\r\nthird", RECT{0, 0, 200, 10}, 0);
    EXPECT_EQ(lines.bottom, 3 * lineHeight);
    RECT flat = calc("first\nsecond", RECT{0, 0, 200, 10}, DT_SINGLELINE);
    EXPECT_EQ(flat.bottom, lineHeight);

    RECT box{5, 5, 5 + width, 100};
    DrawText(dc_, text, -1, &box, DT_WORDBREAK);
    RECT drawn = ink();
    EXPECT_LE(drawn.right, box.right + 1);
    EXPECT_LE(drawn.bottom, 5 + r.bottom);
}

TEST_F(GdiText, EndEllipsisShortensTextToTheRectangle) {
    const char* text = "A very long nickname that cannot fit";
    const int width = extent("A very long").cx;
    RECT r = calc(text, RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LE(r.right, width);
    EXPECT_GT(r.right, extent("...").cx);
    RECT box{10, 10, 10 + width, 40};
    DrawText(dc_, text, -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(ink().right, box.right + 1);
    // Short text is left alone.
    EXPECT_EQ(calc("A", RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS).right,
              extent("A").cx);
}

TEST_F(GdiText, AlignmentPlacesTheInk) {
    RECT box{0, 0, kWidth, kHeight};
    const int w = extent("Mid").cx;
    struct Case {
        UINT format;
        int expectedLeft;
    };
    const Case cases[] = {
        {DT_LEFT, 0},
        {DT_CENTER, (kWidth - w) / 2},
        {DT_RIGHT, kWidth - w},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        clear();
        DrawText(dc_, "Mid", -1, &box, DT_SINGLELINE | c.format);
        RECT drawn = ink();
        EXPECT_GE(drawn.left, c.expectedLeft);
        EXPECT_LE(drawn.right, c.expectedLeft + w + 1);
        EXPECT_LT(drawn.top, metrics().tmHeight) << "top-aligned by default";
    }
    clear();
    int returned = DrawText(dc_, "Mid", -1, &box, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    RECT drawn = ink();
    int middle = (drawn.top + drawn.bottom) / 2;
    EXPECT_NEAR(middle, kHeight / 2, metrics().tmHeight / 2);
    EXPECT_GT(returned, kHeight / 2) << "offset from the top to the bottom of the text";
}

TEST_F(GdiText, TabsExpandOnlyWhenAsked) {
    RECT expanded = calc("a\tb", RECT{0, 0, 300, 10}, DT_SINGLELINE | DT_EXPANDTABS);
    EXPECT_GE(expanded.right, 8 * metrics().tmAveCharWidth);
    RECT plain = calc("a\tb", RECT{0, 0, 300, 10}, DT_SINGLELINE);
    EXPECT_LT(plain.right, expanded.right);
}

TEST_F(GdiText, TextIsClippedToTheRectangleUnlessNoClip) {
    RECT box{10, 10, 30, 20};
    DrawText(dc_, "WWWWWWWWWWWWWW", -1, &box, DT_SINGLELINE);
    RECT drawn = ink();
    EXPECT_LE(drawn.right, 30);
    clear();
    DrawText(dc_, "WWWWWWWWWWWWWW", -1, &box, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(ink().right, 30);
}

TEST_F(GdiText, TextOnAMonochromeBitmapIsBlackOnWhite) {
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(60, 20, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(mono, bitmap);
    PatBlt(mono, 0, 0, 60, 20, WHITENESS);
    SelectObject(mono, font_);
    SetBkMode(mono, TRANSPARENT);
    TextOut(mono, 2, 2, "Hi", 2);
    int black = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 60; ++x) {
            black += GetPixel(mono, x, y) == RGB(0, 0, 0) ? 1 : 0;
        }
    }
    EXPECT_GT(black, 5);
    SelectObject(mono, GetStockObject(SYSTEM_FONT));
    SelectObject(mono, old);
    DeleteObject(bitmap);
    DeleteDC(mono);
}

// Decoder threads draw into their own bitmaps while others do the same: every thread's text comes
// out as it would on its own.
TEST(GdiTextThreads, ThreadsDrawingTextAtOnceGetTheSamePixels) {
    auto render = [](std::vector<COLORREF>& out) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(80, 20, 1, 32, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
        SelectObject(dc, font);
        for (int round = 0; round < 20; ++round) {
            PatBlt(dc, 0, 0, 80, 20, WHITENESS);
            TextOut(dc, 1, 1, "Threaded", 8);
        }
        out.clear();
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 80; ++x) {
                out.push_back(GetPixel(dc, x, y));
            }
        }
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    };
    std::vector<COLORREF> alone;
    render(alone);
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& r : results) {
        threads.emplace_back(render, std::ref(r));
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r, alone);
    }
}

} // namespace
