// LoadImage of BMP, ICO and CUR files written by the test, good, broken and truncated.
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/gdi_canvas.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

// LoadImage from BMP, ICO and CUR files written by the test itself: every depth and orientation,
// RLE compression, the icon size picks and hot spots, masked icon drawing, and files that are
// truncated or whose headers lie, which must fail without harm.
namespace rules {

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::string writeFile(const std::string& name, const Bytes& bytes) {
    static vektest::TempFolder folder("vek2-gdi-files");
    std::string path = folder.file(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return path;
}

// Palette entry i, distinct for every index.
COLORREF paletteColour(int i) {
    return RGB(i * 16 + 5, 250 - i * 9, (i * 77) % 256);
}

// Test pictures: indices for palettes (runs on purpose, for RLE), colours otherwise.
const int kW = 5, kH = 3;
const int kIndices[kH][kW] = {{1, 1, 1, 2, 3}, {4, 5, 6, 6, 6}, {7, 7, 7, 7, 7}};
int indexAt(int x, int y, int bpp) {
    return bpp == 1 ? (x + y) % 2 : kIndices[y][x];
}
COLORREF trueColourAt(int x, int y) {
    return RGB(x * 50 + 1, y * 80 + 2, 200 - x * y);
}

int stride(int width, int bpp) {
    return ((width * bpp + 31) / 32) * 4;
}

// The BITMAPINFOHEADER and colour table of a DIB.
Bytes infoHeader(int width, int height, int bpp, uint32_t compression, int colours,
                 uint32_t imageSize = 0) {
    Bytes b;
    put32(b, 40);
    put32(b, (uint32_t)width);
    put32(b, (uint32_t)height);
    put16(b, 1);
    put16(b, bpp);
    put32(b, compression);
    put32(b, imageSize);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, (uint32_t)colours);
    put32(b, 0);
    for (int i = 0; i < colours; ++i) {
        COLORREF c = paletteColour(i);
        b.push_back(GetBValue(c));
        b.push_back(GetGValue(c));
        b.push_back(GetRValue(c));
        b.push_back(0);
    }
    return b;
}

// Uncompressed rows, in file order.
Bytes rawRows(int bpp, bool topDown) {
    int s = stride(kW, bpp);
    Bytes bits(s * kH, 0);
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = &bits[(topDown ? y : kH - 1 - y) * s];
        for (int x = 0; x < kW; ++x) {
            int i = indexAt(x, y, bpp);
            COLORREF c = trueColourAt(x, y);
            switch (bpp) {
            case 1:
                row[x / 8] |= (uint8_t)(i << (7 - x % 8));
                break;
            case 4:
                row[x / 2] |= (uint8_t)(x % 2 ? i : i << 4);
                break;
            case 8:
                row[x] = (uint8_t)i;
                break;
            default: {
                uint8_t* p = row + x * (bpp / 8);
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
                if (bpp == 32) p[3] = 0;
            }
            }
        }
    }
    return bits;
}

// RLE8 or RLE4 rows, bottom row first: runs of two or more as encoded runs, other stretches of
// three or more in absolute mode, the rest as runs of one.
Bytes rleRows(int bpp) {
    Bytes b;
    auto literal = [&](const std::vector<int>& px) {
        b.push_back(0);
        b.push_back((uint8_t)px.size());
        size_t start = b.size();
        if (bpp == 8) {
            for (int i : px)
                b.push_back((uint8_t)i);
        } else {
            for (size_t k = 0; k < px.size(); k += 2)
                b.push_back((uint8_t)(px[k] << 4 | (k + 1 < px.size() ? px[k + 1] : 0)));
        }
        if ((b.size() - start) % 2) b.push_back(0);
    };
    auto run = [&](int count, int index) {
        b.push_back((uint8_t)count);
        b.push_back((uint8_t)(bpp == 8 ? index : index << 4 | index));
    };
    for (int y = kH - 1; y >= 0; --y) {
        int x = 0;
        while (x < kW) {
            int end = x;
            while (end < kW && kIndices[y][end] == kIndices[y][x])
                ++end;
            if (end - x >= 2) {
                run(end - x, kIndices[y][x]);
                x = end;
                continue;
            }
            std::vector<int> px;
            while (x < kW && !(x + 1 < kW && kIndices[y][x + 1] == kIndices[y][x]))
                px.push_back(kIndices[y][x++]);
            if (px.size() >= 3)
                literal(px);
            else
                for (int i : px)
                    run(1, i);
        }
        b.push_back(0);
        b.push_back(y == 0 ? 1 : 0); // end of line, or end of bitmap after the top row
    }
    return b;
}

Bytes bmpFile(const Bytes& info, const Bytes& bits) {
    Bytes b;
    put16(b, 0x4D42);
    put32(b, (uint32_t)(14 + info.size() + bits.size()));
    put16(b, 0);
    put16(b, 0);
    put32(b, (uint32_t)(14 + info.size()));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

struct BmpCase {
    const char* name;
    int bpp;
    bool topDown;
    uint32_t compression;
    int colours; // table entries written
};

const BmpCase kBmpCases[] = {
    {"1 bpp", 1, false, BI_RGB, 2},           {"4 bpp", 4, false, BI_RGB, 16},
    {"8 bpp", 8, false, BI_RGB, 256},         {"8 bpp short table", 8, false, BI_RGB, 8},
    {"8 bpp top-down", 8, true, BI_RGB, 256}, {"24 bpp", 24, false, BI_RGB, 0},
    {"24 bpp top-down", 24, true, BI_RGB, 0}, {"32 bpp", 32, false, BI_RGB, 0},
    {"RLE8", 8, false, BI_RLE8, 256},         {"RLE4", 4, false, BI_RLE4, 16},
};

Bytes bmpFor(const BmpCase& c) {
    Bytes bits = c.compression == BI_RGB ? rawRows(c.bpp, c.topDown) : rleRows(c.bpp);
    int height = c.topDown ? -kH : kH;
    uint32_t size = c.compression == BI_RGB ? 0 : (uint32_t)bits.size();
    return bmpFile(infoHeader(kW, height, c.bpp, c.compression, c.colours, size), bits);
}

COLORREF expectedAt(const BmpCase& c, int x, int y) {
    return c.bpp <= 8 ? paletteColour(indexAt(x, y, c.bpp)) : trueColourAt(x, y);
}

// Reads a bitmap's pixels through a memory DC.
void expectPixels(HBITMAP bitmap, const std::function<COLORREF(int, int)>& want, int w, int h) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(dc, x, y), want(x, y)) << x << "," << y;
    SelectObject(dc, old);
    DeleteDC(dc);
}

// ---- BMP ---------------------------------------------------------------------------------------

TEST(ApiGdiImageFile, BitmapsOfEveryDepthLoadWithTheirColours) {
    for (UINT flags : {(UINT)LR_LOADFROMFILE, (UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        for (const BmpCase& c : kBmpCases) {
            SCOPED_TRACE(std::string(c.name) + (flags & LR_CREATEDIBSECTION ? " as DIB" : ""));
            std::string path = writeFile("good.bmp", bmpFor(c));
            HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
            ASSERT_NE(bitmap, nullptr);
            BITMAP bm = {};
            ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), (int)sizeof bm);
            EXPECT_EQ(bm.bmWidth, kW);
            EXPECT_EQ(bm.bmHeight, kH);
            if (flags & LR_CREATEDIBSECTION) {
                EXPECT_NE(bm.bmBits, nullptr);
            }
            expectPixels(
                bitmap, [&](int x, int y) { return expectedAt(c, x, y); }, kW, kH);
            DeleteObject(bitmap);
        }
    }
}

TEST(ApiGdiImageFile, DibSectionsFromFilesKeepTheirDepthAndColourTable) {
    for (const BmpCase& c : kBmpCases) {
        if (c.compression != BI_RGB) continue;
        SCOPED_TRACE(c.name);
        std::string path = writeFile("depth.bmp", bmpFor(c));
        HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                            LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        ASSERT_NE(bitmap, nullptr);
        DIBSECTION ds = {};
        ASSERT_EQ(GetObject(bitmap, sizeof ds, &ds), (int)sizeof ds);
        EXPECT_EQ(ds.dsBmih.biBitCount, c.bpp);
        if (c.bpp <= 8) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, bitmap);
            RGBQUAD table[256] = {};
            UINT count = GetDIBColorTable(dc, 0, 256, table);
            EXPECT_GE(count, (UINT)c.colours);
            for (int i = 0; i < c.colours; ++i) {
                COLORREF want = paletteColour(i);
                ASSERT_EQ(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue), want) << i;
            }
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        DeleteObject(bitmap);
    }
}

TEST(ApiGdiImageFile, CoreHeaderBitmapsLoadToo) {
    // The 12-byte header of the oldest BMP files, with three-byte table entries.
    Bytes info;
    put32(info, 12);
    put16(info, kW);
    put16(info, kH);
    put16(info, 1);
    put16(info, 8);
    for (int i = 0; i < 256; ++i) {
        COLORREF c = paletteColour(i);
        info.push_back(GetBValue(c));
        info.push_back(GetGValue(c));
        info.push_back(GetRValue(c));
    }
    std::string path = writeFile("core.bmp", bmpFile(info, rawRows(8, false)));
    HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    expectPixels(
        bitmap, [](int x, int y) { return paletteColour(indexAt(x, y, 8)); }, kW, kH);
    DeleteObject(bitmap);
}

TEST(ApiGdiImageFile, PixelsStartWhereTheFileHeaderSays) {
    // Some writers leave a gap between the colour table and the pixels; the offset in the file
    // header is what counts.
    Bytes info = infoHeader(kW, kH, 8, BI_RGB, 256);
    Bytes file = bmpFile(info, Bytes(6, 0xAB));
    Bytes rows = rawRows(8, false);
    file.insert(file.end(), rows.begin(), rows.end());
    set32(file, 10, (uint32_t)(14 + info.size() + 6));
    set32(file, 2, (uint32_t)file.size());
    std::string path = writeFile("gap.bmp", file);
    HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    expectPixels(
        bitmap, [](int x, int y) { return paletteColour(indexAt(x, y, 8)); }, kW, kH);
    DeleteObject(bitmap);
}

TEST(ApiGdiImageFile, MissingFilesFail) {
    EXPECT_EQ(LoadImage(nullptr, (::testing::TempDir() + "no_such_file.bmp").c_str(), IMAGE_BITMAP,
                        0, 0, LR_LOADFROMFILE),
              nullptr);
}

// A broken file: `mustFail` when no sane reading exists; otherwise loading may succeed, but must
// neither crash nor read past the end.
struct BrokenCase {
    const char* name;
    std::function<Bytes()> make;
    bool mustFail;
};

Bytes good8() {
    return bmpFor(kBmpCases[2]);
}
Bytes goodRle8() {
    return bmpFor(kBmpCases[8]);
}
const size_t kInfoAt = 14; // where BITMAPINFOHEADER starts

Bytes withField(Bytes b, size_t at, uint32_t v) {
    set32(b, at, v);
    return b;
}
Bytes cut(Bytes b, size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}
Bytes rleWithBody(const Bytes& body) {
    return bmpFile(infoHeader(kW, kH, 8, BI_RLE8, 256, (uint32_t)body.size()), body);
}

const BrokenCase kBrokenBmps[] = {
    {"empty file", [] { return Bytes(); }, true},
    {"ten bytes", [] { return cut(good8(), 10); }, true},
    {"wrong magic",
     [] {
         Bytes b = good8();
         b[0] = 'X';
         return b;
     },
     true},
    {"header cut short", [] { return cut(good8(), kInfoAt + 20); }, true},
    {"colour table cut short", [] { return cut(good8(), kInfoAt + 40 + 100); }, true},
    {"pixels cut short", [] { return cut(good8(), good8().size() - 5); }, true},
    {"pixel offset past the end", [] { return withField(good8(), 10, 100000); }, false},
    {"huge width", [] { return withField(good8(), kInfoAt + 4, 0x7FFFFFFF); }, true},
    {"huge height", [] { return withField(good8(), kInfoAt + 8, 0x7FFFFFFF); }, true},
    {"huge negative height", [] { return withField(good8(), kInfoAt + 8, 0x80000000u); }, true},
    {"zero width", [] { return withField(good8(), kInfoAt + 4, 0); }, true},
    {"zero height", [] { return withField(good8(), kInfoAt + 8, 0); }, true},
    {"7 bits per pixel",
     [] {
         Bytes b = good8();
         b[kInfoAt + 14] = 7;
         return b;
     },
     true},
    {"header size too big", [] { return withField(good8(), kInfoAt, 100000); }, true},
    {"header size too small", [] { return withField(good8(), kInfoAt, 8); }, true},
    {"unknown compression", [] { return withField(good8(), kInfoAt + 16, 9); }, true},
    {"RLE8 on a 24-bit header",
     [] {
         Bytes b = bmpFor(kBmpCases[5]);
         set32(b, kInfoAt + 16, BI_RLE8);
         return b;
     },
     true},
    {"top-down RLE", [] { return withField(goodRle8(), kInfoAt + 8, (uint32_t)-kH); }, true},
    {"colour count lies", [] { return withField(good8(), kInfoAt + 32, 100000); }, false},
    {"RLE run past the row end",
     [] {
         return rleWithBody({255, 3, 0, 0, 0, 1});
     },
     false},
    {"RLE absolute past the row end",
     [] {
         Bytes body = {0, 200};
         body.insert(body.end(), 200, 4);
         body.insert(body.end(), {0, 1});
         return rleWithBody(body);
     },
     false},
    {"RLE absolute past the file end",
     [] {
         return rleWithBody({0, 250, 1, 2, 3});
     },
     false},
    {"RLE delta past the image",
     [] {
         return rleWithBody({0, 2, 255, 255, 5, 1, 0, 1});
     },
     false},
    {"RLE without an end",
     [] {
         return rleWithBody({2, 1, 0, 0, 2, 3});
     },
     false},
    {"RLE picture far larger than its file could fill",
     [] {
         return withField(withField(goodRle8(), kInfoAt + 4, 11809), kInfoAt + 8, 17666);
     },
     true},
    {"RLE too many lines",
     [] {
         Bytes body;
         for (int i = 0; i < 50; ++i)
             body.insert(body.end(), {5, 9, 0, 0});
         body.insert(body.end(), {0, 1});
         return rleWithBody(body);
     },
     false},
};

TEST(ApiGdiImageFile, BrokenBitmapFilesFailCleanly) {
    for (UINT flags : {(UINT)LR_LOADFROMFILE, (UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        for (const BrokenCase& c : kBrokenBmps) {
            SCOPED_TRACE(c.name);
            std::string path = writeFile("broken.bmp", c.make());
            HANDLE image = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
            if (c.mustFail) {
                EXPECT_EQ(image, nullptr);
            }
            if (image) {
                BITMAP bm = {};
                EXPECT_EQ(GetObject(image, sizeof bm, &bm), (int)sizeof bm);
                DeleteObject(image);
            }
        }
    }
}

// ---- ICO and CUR -------------------------------------------------------------------------------

// One icon image: a 24-bit picture of `size` pixels with a transparent square in its top-left
// quarter, in `colour` elsewhere.
struct IconImage {
    int size;
    COLORREF colour;
};

bool transparentAt(int x, int y, int size) {
    return x < size / 4 && y < size / 4;
}

Bytes iconImageData(const IconImage& image) {
    int s = image.size;
    Bytes b = infoHeader(s, s * 2, 24, BI_RGB, 0);
    int colourStride = stride(s, 24), maskStride = stride(s, 1);
    Bytes colour(colourStride * s, 0), mask(maskStride * s, 0);
    for (int y = 0; y < s; ++y) {
        int row = s - 1 - y; // bottom-up
        for (int x = 0; x < s; ++x) {
            if (transparentAt(x, y, s)) {
                mask[row * maskStride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
                continue;
            }
            uint8_t* p = &colour[row * colourStride + x * 3];
            p[0] = GetBValue(image.colour);
            p[1] = GetGValue(image.colour);
            p[2] = GetRValue(image.colour);
        }
    }
    b.insert(b.end(), colour.begin(), colour.end());
    b.insert(b.end(), mask.begin(), mask.end());
    return b;
}

// An ICO (type 1) or CUR (type 2, with a hot spot in each entry) file.
Bytes iconFile(const std::vector<IconImage>& images, int type = 1, POINT hotSpot = {0, 0}) {
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, (uint32_t)images.size());
    std::vector<Bytes> data;
    for (const IconImage& i : images)
        data.push_back(iconImageData(i));
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t k = 0; k < images.size(); ++k) {
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back(0);
        b.push_back(0);
        put16(b, type == 2 ? hotSpot.x : 1);
        put16(b, type == 2 ? hotSpot.y : 24);
        put32(b, (uint32_t)data[k].size());
        put32(b, offset);
        offset += (uint32_t)data[k].size();
    }
    for (const Bytes& d : data)
        b.insert(b.end(), d.begin(), d.end());
    return b;
}

const COLORREF kSmallColour = RGB(200, 20, 20);
const COLORREF kLargeColour = RGB(20, 20, 200);

Bytes twoSizeIcon() {
    return iconFile({{16, kSmallColour}, {32, kLargeColour}});
}

void expectIconDrawn(const Canvas& canvas, int x0, int y0, int size, COLORREF colour,
                     COLORREF background) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool in = x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
            COLORREF want = in && !transparentAt(x - x0, y - y0, size) ? colour : background;
            ASSERT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
        }
}

TEST(ApiGdiImageFile, IconFilesGiveTheImageOfTheAskedSize) {
    std::string path = writeFile("two.ico", twoSizeIcon());
    struct Case {
        int ask;
        UINT flags;
        int size;
        COLORREF colour;
    };
    const Case cases[] = {
        {16, LR_LOADFROMFILE, 16, kSmallColour},
        {32, LR_LOADFROMFILE, 32, kLargeColour},
        {0, LR_LOADFROMFILE | LR_DEFAULTSIZE, 32, kLargeColour},
    };
    const COLORREF background = RGB(0, 160, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ask);
        HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, c.ask, c.ask, c.flags);
        ASSERT_NE(icon, nullptr);
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        EXPECT_TRUE(info.fIcon);
        BITMAP bm = {};
        GetObject(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.size);
        EXPECT_EQ(bm.bmHeight, c.size);
        GetObject(info.hbmMask, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, c.size);
        EXPECT_EQ(bm.bmHeight, c.size); // a colour icon's mask is only the AND half
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);

        Canvas canvas(40, 40, background);
        EXPECT_TRUE(DrawIconEx(canvas.dc, 3, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
        expectIconDrawn(canvas, 3, 4, c.size, c.colour, background);
        DestroyIcon(icon);
    }
}

TEST(ApiGdiImageFile, DrawIconUsesTheSystemIconSize) {
    std::string path = writeFile("large.ico", iconFile({{32, kLargeColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
    const COLORREF background = RGB(9, 9, 9);
    Canvas canvas(40, 40, background);
    EXPECT_TRUE(DrawIcon(canvas.dc, 5, 2, icon));
    expectIconDrawn(canvas, 5, 2, 32, kLargeColour, background);
    DestroyIcon(icon);
}

TEST(ApiGdiImageFile, IconSizesDefaultToTheSystemIconSizeWhenAsked) {
    // A 16x16 icon: DrawIcon and DI_DEFAULTSIZE stretch it to the system size, a zero size
    // without the flag keeps its own.
    std::string path = writeFile("small.ico", iconFile({{16, kSmallColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    const int system = GetSystemMetrics(SM_CXICON);
    const COLORREF background = RGB(9, 9, 9);
    struct Case {
        const char* name;
        std::function<BOOL(HDC)> draw;
        int size;
    };
    const Case cases[] = {
        {"DrawIcon", [&](HDC dc) { return DrawIcon(dc, 2, 2, icon); }, system},
        {"DI_DEFAULTSIZE",
         [&](HDC dc) {
             return DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_DEFAULTSIZE);
         },
         system},
        {"own size",
         [&](HDC dc) { return DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL); }, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 40, background);
        EXPECT_TRUE(c.draw(canvas.dc));
        // Well inside the opaque part, and just past each edge.
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size - 2), kSmallColour);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size, 2 + c.size - 2), background);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size), background);
        EXPECT_EQ(GetPixel(canvas.dc, 3, 3), background);
    }
    DestroyIcon(icon);
}

TEST(ApiGdiImageFile, FlickerFreeBrushFillsBehindTheIcon) {
    // With a brush, the icon is drawn over that brush off screen and the square copied whole.
    std::string path = writeFile("brush.ico", iconFile({{16, kSmallColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    const COLORREF background = RGB(9, 9, 9), fill = RGB(0, 90, 180);
    HBRUSH brush = CreateSolidBrush(fill);
    Canvas canvas(40, 40, background);
    EXPECT_TRUE(DrawIconEx(canvas.dc, 4, 4, icon, 16, 16, 0, brush, DI_NORMAL));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool in = x >= 4 && x < 20 && y >= 4 && y < 20;
            COLORREF want = !in                               ? background
                            : transparentAt(x - 4, y - 4, 16) ? fill
                                                              : kSmallColour;
            ASSERT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
        }
    DeleteObject(brush);
    DestroyIcon(icon);
}

TEST(ApiGdiImageFile, CursorFilesCarryTheirHotSpot) {
    std::string path = writeFile("arrow.cur", iconFile({{32, kLargeColour}}, 2, {7, 11}));
    HCURSOR cursor = (HCURSOR)LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0,
                                        LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 7u);
    EXPECT_EQ(info.yHotspot, 11u);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(cursor);
}

// An icon file with one image of `bpp` bits: a palette (for indexed depths) whose entry 1 is
// `colour`, every pixel index 1 (or `colour`), and the transparent corner of transparentAt.
Bytes iconFileOfDepth(int size, int bpp, COLORREF colour) {
    int colours = bpp <= 8 ? 1 << bpp : 0;
    Bytes image;
    put32(image, 40);
    put32(image, (uint32_t)size);
    put32(image, (uint32_t)size * 2);
    put16(image, 1);
    put16(image, bpp);
    for (int i = 0; i < 6; ++i)
        put32(image, 0);
    for (int i = 0; i < colours; ++i) {
        COLORREF c = i == 1 ? colour : paletteColour(i);
        if (i == 0) c = RGB(0, 0, 0);
        image.insert(image.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    }
    int colourStride = stride(size, bpp), maskStride = stride(size, 1);
    Bytes pixels(colourStride * size, 0), mask(maskStride * size, 0);
    for (int y = 0; y < size; ++y) {
        int row = size - 1 - y;
        for (int x = 0; x < size; ++x) {
            bool clear = transparentAt(x, y, size);
            if (clear) mask[row * maskStride + x / 8] |= (uint8_t)(0x80 >> (x % 8));
            uint8_t* line = &pixels[row * colourStride];
            // Transparent pixels hold index 0 / black, so the XOR leaves the screen alone.
            switch (bpp) {
            case 1:
                line[x / 8] |= (uint8_t)((clear ? 0 : 1) << (7 - x % 8));
                break;
            case 4:
                line[x / 2] |= (uint8_t)((clear ? 0 : 1) << (x % 2 ? 0 : 4));
                break;
            case 8:
                line[x] = clear ? 0 : 1;
                break;
            default: {
                uint8_t* px = line + x * (bpp / 8);
                if (!clear) {
                    px[0] = GetBValue(colour);
                    px[1] = GetGValue(colour);
                    px[2] = GetRValue(colour);
                    if (bpp == 32) px[3] = 0xFF;
                }
            }
            }
        }
    }
    image.insert(image.end(), pixels.begin(), pixels.end());
    image.insert(image.end(), mask.begin(), mask.end());
    Bytes file;
    put16(file, 0);
    put16(file, 1);
    put16(file, 1);
    file.insert(file.end(), {(uint8_t)size, (uint8_t)size, (uint8_t)(colours % 256), 0});
    put16(file, 1);
    put16(file, bpp);
    put32(file, (uint32_t)image.size());
    put32(file, 22);
    file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(ApiGdiImageFile, IconsOfEveryDepthDrawTheirColoursThroughTheirMask) {
    const COLORREF background = RGB(0, 160, 0);
    for (int bpp : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(bpp);
        // A monochrome icon can only be white on its black.
        COLORREF colour = bpp == 1 ? RGB(255, 255, 255) : RGB(30, 60, 240);
        std::string path = writeFile("depth.ico", iconFileOfDepth(16, bpp, colour));
        HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
        ASSERT_NE(icon, nullptr);
        Canvas canvas(40, 40, background);
        EXPECT_TRUE(DrawIconEx(canvas.dc, 2, 3, icon, 0, 0, 0, nullptr, DI_NORMAL));
        expectIconDrawn(canvas, 2, 3, 16, colour, background);
        DestroyIcon(icon);
    }
}

TEST(ApiGdiImageFile, AnIconIsScaledToTheSizeAskedWhenTheFileLacksIt) {
    std::string path = writeFile("only32.ico", iconFile({{32, kLargeColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm = {};
    GetObject(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 16);
    EXPECT_EQ(bm.bmHeight, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Well inside the opaque part the colour survives the scaling.
    const COLORREF background = RGB(0, 0, 0);
    Canvas canvas(40, 40, background);
    DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    EXPECT_EQ(GetPixel(canvas.dc, 12, 12), kLargeColour);
    EXPECT_EQ(GetPixel(canvas.dc, 1, 1), background);
    EXPECT_EQ(GetPixel(canvas.dc, 16, 16), background);
    DestroyIcon(icon);
}

const BrokenCase kBrokenIcons[] = {
    {"empty file", [] { return Bytes(); }, true},
    {"directory only", [] { return cut(twoSizeIcon(), 6); }, true},
    {"no images",
     [] {
         Bytes b = twoSizeIcon();
         b[4] = 0;
         return b;
     },
     true},
    {"count beyond the entries",
     [] {
         Bytes b = cut(twoSizeIcon(), 6 + 16);
         b[4] = 200;
         return b;
     },
     true},
    {"wrong type",
     [] {
         Bytes b = twoSizeIcon();
         b[2] = 7;
         return b;
     },
     true},
    {"image offset past the end",
     [] {
         Bytes b = twoSizeIcon();
         set32(b, 6 + 12, 1u << 30);
         set32(b, 22 + 12, 1u << 30);
         return b;
     },
     true},
    {"image size past the end",
     [] {
         Bytes b = twoSizeIcon();
         set32(b, 6 + 8, 1u << 30);
         set32(b, 22 + 8, 1u << 30);
         return b;
     },
     true},
    {"images cut short",
     [] {
         Bytes b = twoSizeIcon();
         return cut(b, b.size() - 40);
     },
     false},
    {"image header garbage",
     [] {
         Bytes b = twoSizeIcon();
         for (size_t i = 6 + 32; i < 6 + 32 + 40; ++i)
             b[i] = 0xFF;
         return b;
     },
     false},
    {"image claims a huge width",
     [] {
         Bytes b = iconFile({{16, kSmallColour}});
         set32(b, 6 + 16 + 4, 0x7FFFFFFF);
         return b;
     },
     true},
};

TEST(ApiGdiImageFile, BrokenIconFilesFailCleanly) {
    for (const BrokenCase& c : kBrokenIcons) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("broken.ico", c.make());
        for (int size : {16, 32}) {
            HICON icon =
                (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
            if (c.mustFail) {
                EXPECT_EQ(icon, nullptr) << size;
            }
            if (icon) {
                Canvas canvas(40, 40, RGB(0, 0, 0));
                DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
                DestroyIcon(icon);
            }
        }
        HCURSOR cursor =
            (HCURSOR)LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE);
        if (c.mustFail) {
            EXPECT_EQ(cursor, nullptr);
        }
        if (cursor) DestroyCursor(cursor);
    }
}

// ---- Damaged files -----------------------------------------------------------------------------

// Good files with bytes overwritten, cut off or doubled at random (a fixed seed, so a failure
// repeats): loading may succeed or fail, but the result must be usable and nothing may crash.
TEST(ApiGdiImageFile, RandomlyDamagedFilesLoadOrFailWithoutHarm) {
    struct Source {
        const char* name;
        Bytes bytes;
        UINT type;
    };
    const Source sources[] = {
        {"8 bpp", bmpFor(kBmpCases[2]), IMAGE_BITMAP},
        {"4 bpp", bmpFor(kBmpCases[1]), IMAGE_BITMAP},
        {"RLE8", bmpFor(kBmpCases[8]), IMAGE_BITMAP},
        {"RLE4", bmpFor(kBmpCases[9]), IMAGE_BITMAP},
        {"24 bpp", bmpFor(kBmpCases[5]), IMAGE_BITMAP},
        {"icon", twoSizeIcon(), IMAGE_ICON},
        {"8 bpp icon", iconFileOfDepth(16, 8, RGB(1, 2, 3)), IMAGE_ICON},
        {"cursor", iconFile({{32, kLargeColour}}, 2, {3, 4}), IMAGE_CURSOR},
    };
    std::mt19937 random(20261212);
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        for (int round = 0; round < 60; ++round) {
            Bytes b = source.bytes;
            int damage = 1 + (int)(random() % 4);
            for (int k = 0; k < damage; ++k) {
                size_t at = random() % b.size();
                switch (random() % 4) {
                case 0:
                    b[at] = (uint8_t)random();
                    break;
                case 1:
                    b[at] = 0xFF;
                    break;
                case 2:
                    b.resize(at + 1);
                    break;
                default:
                    b.insert(b.begin() + (long)at, b.begin(),
                             b.begin() + (long)std::min(at, b.size() - at));
                    break;
                }
            }
            std::string path = writeFile("damaged.bin", b);
            UINT flags = LR_LOADFROMFILE | (round % 2 ? LR_CREATEDIBSECTION : 0);
            HANDLE image = LoadImage(nullptr, path.c_str(), source.type, 16, 16, flags);
            if (image == nullptr) continue;
            Canvas canvas(40, 40, RGB(0, 0, 0));
            if (source.type == IMAGE_BITMAP) {
                BITMAP bm = {};
                ASSERT_EQ(GetObject(image, sizeof bm, &bm), (int)sizeof bm) << round;
                HDC dc = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(dc, image);
                BitBlt(canvas.dc, 0, 0, 40, 40, dc, 0, 0, SRCCOPY);
                SelectObject(dc, old);
                DeleteDC(dc);
                DeleteObject(image);
            } else {
                DrawIconEx(canvas.dc, 0, 0, (HICON)image, 0, 0, 0, nullptr, DI_NORMAL);
                DestroyIcon((HICON)image);
            }
        }
    }
}

// ---- Icons made in memory ----------------------------------------------------------------------

// A 4x1 icon whose mask/colour pairs cover the four cases of (screen AND mask) XOR colour.
HICON fourCaseIcon() {
    const BYTE maskRow[2] = {0x30, 0}; // pixels 2 and 3 have mask 1
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRow);
    Canvas colourCanvas(40, 40, RGB(0, 0, 0));
    HBITMAP colour = CreateCompatibleBitmap(colourCanvas.dc, 4, 1);
    HDC dc = CreateCompatibleDC(colourCanvas.dc);
    HGDIOBJ old = SelectObject(dc, colour);
    SetPixelV(dc, 0, 0, RGB(0, 0, 0));       // mask 0, black: black
    SetPixelV(dc, 1, 0, RGB(10, 200, 30));   // mask 0: its colour
    SetPixelV(dc, 2, 0, RGB(0, 0, 0));       // mask 1, black: transparent
    SetPixelV(dc, 3, 0, RGB(255, 255, 255)); // mask 1, white: screen inverted
    SelectObject(dc, old);
    DeleteDC(dc);
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // The icon keeps copies; the caller's bitmaps are its own to delete.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

TEST(ApiGdiImageFile, IconsDrawAsScreenAndMaskXorColour) {
    const COLORREF screen = RGB(0x40, 0x80, 0xC0);
    struct Case {
        const char* name;
        UINT flags;
        COLORREF want[4];
    };
    const Case cases[] = {
        {"normal", DI_NORMAL, {RGB(0, 0, 0), RGB(10, 200, 30), screen, RGB(0xBF, 0x7F, 0x3F)}},
        {"mask only",
         DI_MASK,
         {RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 255, 255)}},
        {"image only",
         DI_IMAGE,
         {RGB(0, 0, 0), RGB(10, 200, 30), RGB(0, 0, 0), RGB(255, 255, 255)}},
    };
    HICON icon = fourCaseIcon();
    ASSERT_NE(icon, nullptr);
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(DestroyIcon(icon));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(40, 40, screen);
        EXPECT_TRUE(DrawIconEx(canvas.dc, 1, 1, copy, 4, 1, 0, nullptr, c.flags));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(canvas.dc, 1 + x, 1), c.want[x]) << x;
        EXPECT_EQ(GetPixel(canvas.dc, 0, 1), screen);
        EXPECT_EQ(GetPixel(canvas.dc, 5, 1), screen);
    }
    DestroyIcon(copy);
}

} // namespace

} // namespace rules

// LoadImage of BMP, ICO and CUR files written by the test, including broken and truncated ones.
namespace uses {

namespace {

namespace fs = std::filesystem;

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

void putInfoHeader(std::vector<uint8_t>& out, int w, int h, int bpp, DWORD compression,
                   DWORD imageBytes, size_t colors) {
    put32(out, 40);
    put32(out, static_cast<uint32_t>(w));
    put32(out, static_cast<uint32_t>(h));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bpp));
    put32(out, compression);
    put32(out, imageBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, static_cast<uint32_t>(colors));
    put32(out, 0);
}

void putPalette(std::vector<uint8_t>& out, const std::vector<COLORREF>& palette) {
    for (COLORREF c : palette) {
        out.push_back(GetBValue(c));
        out.push_back(GetGValue(c));
        out.push_back(GetRValue(c));
        out.push_back(0);
    }
}

using PixelFn = std::function<uint32_t(int x, int y)>; // palette index, or 0xRRGGBB

// Rows bottom-up, padded to 4 bytes.
std::vector<uint8_t> packRows(int w, int h, int bpp, const PixelFn& value) {
    int stride = ((w * bpp + 31) / 32) * 4;
    std::vector<uint8_t> rows(static_cast<size_t>(stride * h), 0);
    for (int y = 0; y < h; ++y) {
        uint8_t* line = rows.data() + (h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            uint32_t v = value(x, y);
            switch (bpp) {
            case 1:
                line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                line[x / 2] |= static_cast<uint8_t>((v & 0xF) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                line[x] = static_cast<uint8_t>(v);
                break;
            case 24:
                line[3 * x] = static_cast<uint8_t>(v);
                line[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                line[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            case 32:
                std::memcpy(line + 4 * x, &v, 4);
                break;
            }
        }
    }
    return rows;
}

std::vector<uint8_t> bmpFile(int w, int h, int bpp, const std::vector<COLORREF>& palette,
                             const std::vector<uint8_t>& pixels, DWORD compression = BI_RGB) {
    std::vector<uint8_t> out;
    size_t offset = 14 + 40 + 4 * palette.size();
    out.push_back('B');
    out.push_back('M');
    put32(out, static_cast<uint32_t>(offset + pixels.size()));
    put32(out, 0);
    put32(out, static_cast<uint32_t>(offset));
    putInfoHeader(out, w, h, bpp, compression, static_cast<DWORD>(pixels.size()), palette.size());
    putPalette(out, palette);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

class GdiImageFile : public testing::Test {
protected:
    void SetUp() override {
        folder_.emplace("vek2-gdi-image");
        dir_ = folder_->path();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { folder_.reset(); }

    std::string write(const std::string& name, const std::vector<uint8_t>& data) {
        fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return path.string();
    }

    // Every pixel of a loaded bitmap, read back through a DC.
    static std::vector<COLORREF> pixelsOf(HBITMAP b, int w, int h) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, b);
        std::vector<COLORREF> out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                out.push_back(GetPixel(dc, x, y));
            }
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        return out;
    }

    std::optional<vektest::TempFolder> folder_;
    fs::path dir_;
};

const std::vector<COLORREF> kPalette = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                                        RGB(0, 0, 255)};

COLORREF expectedColour(int bpp, int x, int y) {
    if (bpp == 1) {
        return ((x + y) & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0);
    }
    if (bpp <= 8) {
        return kPalette[static_cast<size_t>((x + 2 * y) % 4)];
    }
    return RGB(x * 20, y * 30, 200);
}

TEST_F(GdiImageFile, BitmapsOfEveryDepthLoadAsDibSectionsAndDeviceBitmaps) {
    const int w = 7;
    const int h = 3;
    for (int bpp : {1, 4, 8, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bpp << " bpp");
        std::vector<COLORREF> palette;
        if (bpp == 1) {
            palette = {RGB(0, 0, 0), RGB(255, 255, 255)};
        } else if (bpp <= 8) {
            palette = kPalette;
        }
        auto rows = packRows(w, h, bpp, [&](int x, int y) -> uint32_t {
            if (bpp == 1) {
                return (x + y) & 1;
            }
            if (bpp <= 8) {
                return static_cast<uint32_t>((x + 2 * y) % 4);
            }
            return static_cast<uint32_t>((x * 20) << 16 | (y * 30) << 8 | 200);
        });
        std::string path =
            write("depth" + std::to_string(bpp) + ".bmp", bmpFile(w, h, bpp, palette, rows));
        for (UINT flags : {UINT{LR_LOADFROMFILE | LR_CREATEDIBSECTION}, UINT{LR_LOADFROMFILE}}) {
            HBITMAP b =
                static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags));
            ASSERT_NE(b, nullptr);
            DIBSECTION ds{};
            int size = GetObject(b, sizeof(ds), &ds);
            if (flags & LR_CREATEDIBSECTION) {
                EXPECT_EQ(size, static_cast<int>(sizeof(DIBSECTION)));
                EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
                EXPECT_NE(ds.dsBm.bmBits, nullptr);
            } else {
                EXPECT_EQ(size, static_cast<int>(sizeof(BITMAP)));
                EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp == 1 ? 1 : 32)
                    << "black-and-white stays monochrome";
            }
            auto pixels = pixelsOf(b, w, h);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(pixels[static_cast<size_t>(y * w + x)], expectedColour(bpp, x, y))
                        << x << "," << y;
                }
            }
            DeleteObject(b);
        }
    }
}

TEST_F(GdiImageFile, RunLengthEncodedBitmapsDecode) {
    // RLE8, 4x3: bottom row a run of red; middle row skipped by a delta; top row absolute
    // green, blue, red then a run of one black.
    const std::vector<uint8_t> rle8 = {4, 1, 0, 0, 0, 2, 0, 1, 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 1};
    std::string path8 = write("rle8.bmp", bmpFile(4, 3, 8, kPalette, rle8, BI_RLE8));
    HBITMAP b8 = static_cast<HBITMAP>(LoadImage(nullptr, path8.c_str(), IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(b8, nullptr);
    auto p8 = pixelsOf(b8, 4, 3);
    EXPECT_EQ(p8[8], RGB(255, 0, 0));
    EXPECT_EQ(p8[11], RGB(255, 0, 0));
    EXPECT_EQ(p8[4], RGB(0, 0, 0)) << "skipped by the delta";
    EXPECT_EQ(p8[0], RGB(0, 255, 0));
    EXPECT_EQ(p8[1], RGB(0, 0, 255));
    EXPECT_EQ(p8[2], RGB(255, 0, 0));
    EXPECT_EQ(p8[3], RGB(0, 0, 0));
    DeleteObject(b8);

    // RLE4, 5x1: a run alternating indexes 1 and 2, then end of bitmap.
    const std::vector<uint8_t> rle4 = {5, 0x12, 0, 1};
    std::string path4 = write("rle4.bmp", bmpFile(5, 1, 4, kPalette, rle4, BI_RLE4));
    HBITMAP b4 = static_cast<HBITMAP>(
        LoadImage(nullptr, path4.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b4, nullptr);
    auto p4 = pixelsOf(b4, 5, 1);
    EXPECT_EQ(p4[0], RGB(255, 0, 0));
    EXPECT_EQ(p4[1], RGB(0, 255, 0));
    EXPECT_EQ(p4[4], RGB(255, 0, 0));
    DeleteObject(b4);
}

TEST_F(GdiImageFile, RunsThatLeaveTheImageAreCutOff) {
    // A run of 200 on a 4-pixel row and a delta far outside must not write past the rows.
    const std::vector<uint8_t> rle8 = {200, 1, 0, 2, 250, 250, 10, 2, 0, 1};
    std::string path = write("wild.bmp", bmpFile(4, 2, 8, kPalette, rle8, BI_RLE8));
    HBITMAP b =
        static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pixelsOf(b, 4, 2)[4], RGB(255, 0, 0));
    DeleteObject(b);
}

TEST_F(GdiImageFile, PathsResolveWithoutRegardToCaseOrSlashes) {
    auto rows = packRows(1, 1, 24, [](int, int) { return 0x123456u; });
    write("Skin/Button.BMP", bmpFile(1, 1, 24, {}, rows));
    std::string windowsStyle = dir_.string() + "\\SKIN\\button.bmp";
    HBITMAP b = static_cast<HBITMAP>(
        LoadImage(nullptr, windowsStyle.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pixelsOf(b, 1, 1)[0], RGB(0x12, 0x34, 0x56));
    DeleteObject(b);
    EXPECT_EQ(LoadImage(nullptr, (dir_.string() + "/missing.bmp").c_str(), IMAGE_BITMAP, 0, 0,
                        LR_LOADFROMFILE),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(GdiImageFile, BrokenBitmapFilesFailCleanly) {
    auto rows = packRows(5, 4, 24, [](int x, int y) { return static_cast<uint32_t>(x * y); });
    const std::vector<uint8_t> good = bmpFile(5, 4, 24, {}, rows);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"empty", [](auto& d) { d.clear(); }},
        {"wrong magic", [](auto& d) { d[0] = 'X'; }},
        {"header size zero", [](auto& d) { d[14] = 0; }},
        {"depth 7", [](auto& d) { d[28] = 7; }},
        {"width beyond the data", [](auto& d) { d[19] = 0x40; }},
        {"unknown compression", [](auto& d) { d[30] = 9; }},
        {"palette larger than the file",
         [](auto& d) {
             d[28] = 8;
             d[46] = 0;
             d[47] = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = good;
        c.damage(data);
        std::string path = write("broken.bmp", data);
        EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
    }
    // Every truncation of a good file fails; none reads past the end (run under ASan in CI).
    for (size_t length = 0; length < good.size(); ++length) {
        std::string path =
            write("cut.bmp", std::vector<uint8_t>(good.begin(), good.begin() + length));
        ASSERT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr)
            << "length " << length;
    }
}

TEST_F(GdiImageFile, RandomlyDamagedRunLengthFilesNeverCrash) {
    const std::vector<uint8_t> rle8 = {4, 1, 0, 0, 0, 2, 0, 1, 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 1};
    const std::vector<uint8_t> good = bmpFile(4, 3, 8, kPalette, rle8, BI_RLE8);
    std::mt19937 random(1234);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data = good;
        for (int k = 0; k < 3; ++k) {
            data[random() % data.size()] = static_cast<uint8_t>(random());
        }
        std::string path = write("fuzz.bmp", data);
        HANDLE h = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
        if (h != nullptr) {
            DeleteObject(h);
        }
    }
}

// ---- Icons and cursors ---------------------------------------------------------------------

struct IconImage {
    int size;
    int bpp;
    COLORREF colour;        // left half opaque in this colour, right half transparent
    bool alphaOnly = false; // 32-bit image whose alpha alone marks transparency
};

std::vector<uint8_t> iconImageBytes(const IconImage& im) {
    std::vector<uint8_t> out;
    const int s = im.size;
    std::vector<COLORREF> palette;
    if (im.bpp <= 8) {
        palette.assign(size_t{1} << im.bpp, RGB(0, 0, 0));
        palette[1] = im.colour;
    }
    uint32_t rgb = static_cast<uint32_t>(GetRValue(im.colour) << 16 | GetGValue(im.colour) << 8 |
                                         GetBValue(im.colour));
    auto colour = packRows(s, s, im.bpp, [&](int x, int) -> uint32_t {
        bool opaque = x < s / 2;
        if (im.bpp <= 8) {
            return opaque ? 1 : 0;
        }
        if (im.bpp == 32) {
            return opaque ? (0xFF000000u | rgb) : 0;
        }
        return opaque ? rgb : 0;
    });
    auto mask = packRows(
        s, s, 1, [&](int x, int) -> uint32_t { return im.alphaOnly ? 0 : (x < s / 2 ? 0 : 1); });
    putInfoHeader(out, s, 2 * s, im.bpp, BI_RGB, 0, palette.size());
    putPalette(out, palette);
    out.insert(out.end(), colour.begin(), colour.end());
    out.insert(out.end(), mask.begin(), mask.end());
    return out;
}

std::vector<uint8_t> iconFile(const std::vector<IconImage>& images, int type, int hotX = 0,
                              int hotY = 0) {
    std::vector<std::vector<uint8_t>> bodies;
    for (const IconImage& im : images) {
        bodies.push_back(iconImageBytes(im));
    }
    std::vector<uint8_t> out;
    put16(out, 0);
    put16(out, static_cast<uint32_t>(type));
    put16(out, static_cast<uint32_t>(images.size()));
    size_t offset = 6 + 16 * images.size();
    for (size_t i = 0; i < images.size(); ++i) {
        out.push_back(static_cast<uint8_t>(images[i].size));
        out.push_back(static_cast<uint8_t>(images[i].size));
        out.push_back(0);
        out.push_back(0);
        put16(out, type == 2 ? static_cast<uint32_t>(hotX) : 1);
        put16(out, type == 2 ? static_cast<uint32_t>(hotY) : static_cast<uint32_t>(images[i].bpp));
        put32(out, static_cast<uint32_t>(bodies[i].size()));
        put32(out, static_cast<uint32_t>(offset));
        offset += bodies[i].size();
    }
    for (const auto& b : bodies) {
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

int iconWidth(HICON icon, COLORREF* sample, POINT* hotspot = nullptr, BOOL* isIcon = nullptr) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) {
        return -1;
    }
    BITMAP bm{};
    GetObject(info.hbmMask, sizeof(bm), &bm);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    *sample = GetPixel(dc, 1, 1);
    SelectObject(dc, old);
    DeleteDC(dc);
    if (hotspot != nullptr) {
        *hotspot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    }
    if (isIcon != nullptr) {
        *isIcon = info.fIcon;
    }
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    return bm.bmWidth;
}

TEST_F(GdiImageFile, IconFilesPickTheImageNearestTheAskedSize) {
    std::string path =
        write("app.ico", iconFile({{16, 4, RGB(0, 0, 255)}, {32, 24, RGB(255, 0, 0)}}, 1));
    struct Pick {
        int asked;
        UINT flags;
        int width;
        COLORREF colour;
    };
    const Pick picks[] = {
        {16, 0, 16, RGB(0, 0, 255)},
        {32, 0, 32, RGB(255, 0, 0)},
        {0, LR_DEFAULTSIZE, 32, RGB(255, 0, 0)},
        {0, 0, 16, RGB(0, 0, 255)},  // no size asked: the first image as it is
        {20, 0, 20, RGB(0, 0, 255)}, // nearest is 16, scaled to 20
    };
    for (const Pick& p : picks) {
        SCOPED_TRACE(p.asked);
        HICON icon = static_cast<HICON>(LoadImage(nullptr, path.c_str(), IMAGE_ICON, p.asked,
                                                  p.asked, LR_LOADFROMFILE | p.flags));
        ASSERT_NE(icon, nullptr);
        COLORREF sample = 0;
        EXPECT_EQ(iconWidth(icon, &sample), p.width);
        EXPECT_EQ(sample, p.colour);
        EXPECT_TRUE(DestroyIcon(icon));
    }
    EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE), nullptr)
        << "an icon file is not a cursor";
}

TEST_F(GdiImageFile, DrawnIconsShowTheBackgroundThroughTheirMask) {
    for (const IconImage& image :
         {IconImage{16, 8, RGB(200, 10, 10)}, IconImage{16, 32, RGB(10, 10, 200), true}}) {
        SCOPED_TRACE(image.bpp);
        std::string path = write("draw.ico", iconFile({image}, 1));
        HICON icon = static_cast<HICON>(
            LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
        ASSERT_NE(icon, nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, canvas);
        PatBlt(dc, 0, 0, 20, 20, WHITENESS);
        SetTextColor(dc, RGB(1, 2, 3)); // DrawIconEx must not depend on these
        SetBkColor(dc, RGB(4, 5, 6));
        ASSERT_TRUE(DrawIconEx(dc, 2, 2, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(GetPixel(dc, 3, 3), image.colour);
        EXPECT_EQ(GetPixel(dc, 2 + 12, 3), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 19, 19), RGB(255, 255, 255));
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(canvas);
        DestroyIcon(icon);
    }
}

// The mask ANDed, then the colours XORed: white mask bits with coloured pixels invert the screen.
// Either part alone is copied as it is.
TEST(GdiIconParts, EachPartDrawsAsDocumented) {
    constexpr COLORREF kScreen = RGB(0x12, 0x34, 0x56);
    constexpr COLORREF kRed = RGB(255, 0, 0);
    constexpr COLORREF kBlue = RGB(0, 0, 255);
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP colour = CreateBitmap(2, 1, 1, 32, nullptr);
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    SetPixel(dc, 0, 0, kRed);
    SetPixel(dc, 1, 0, kBlue);
    SelectObject(dc, mask);
    SetPixel(dc, 0, 0, RGB(0, 0, 0));
    SetPixel(dc, 1, 0, RGB(255, 255, 255));
    SelectObject(dc, old);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    struct PartCase {
        const char* name;
        UINT flags;
        COLORREF opaque;
        COLORREF transparent;
    };
    const PartCase cases[] = {
        {"DI_NORMAL", DI_NORMAL, kRed, kScreen ^ kBlue},
        {"DI_MASK", DI_MASK, RGB(0, 0, 0), RGB(255, 255, 255)},
        {"DI_IMAGE", DI_IMAGE, kRed, kBlue},
    };
    HBITMAP canvas = CreateBitmap(2, 1, 1, 32, nullptr);
    SelectObject(dc, canvas);
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetPixel(dc, 0, 0, kScreen);
        SetPixel(dc, 1, 0, kScreen);
        ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, c.flags));
        EXPECT_EQ(GetPixel(dc, 0, 0), c.opaque);
        EXPECT_EQ(GetPixel(dc, 1, 0), c.transparent);
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteObject(colour);
    DeleteObject(mask);
    DeleteDC(dc);
    DestroyIcon(icon);
}

TEST_F(GdiImageFile, CursorFilesKeepTheirHotSpot) {
    std::string path = write("hand.cur", iconFile({{32, 8, RGB(0, 128, 0)}}, 2, 5, 7));
    HCURSOR cursor = static_cast<HCURSOR>(
        LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE));
    ASSERT_NE(cursor, nullptr);
    COLORREF sample = 0;
    POINT hot{};
    BOOL isIcon = TRUE;
    EXPECT_EQ(iconWidth(cursor, &sample, &hot, &isIcon), 32);
    EXPECT_EQ(hot.x, 5);
    EXPECT_EQ(hot.y, 7);
    EXPECT_FALSE(isIcon);
    HICON copy = CopyIcon(cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(iconWidth(copy, &sample), 32) << "a copy outlives its original";
    DestroyIcon(copy);
    EXPECT_FALSE(DestroyIcon(copy));
}

TEST_F(GdiImageFile, BrokenIconFilesFailCleanly) {
    const std::vector<uint8_t> good = iconFile({{16, 4, RGB(0, 0, 255)}}, 1);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    const Case cases[] = {
        {"empty", [](auto& d) { d.clear(); }},
        {"reserved word set", [](auto& d) { d[0] = 1; }},
        {"no images", [](auto& d) { d[4] = 0; }},
        {"more entries than the file holds", [](auto& d) { d[4] = 200; }},
        {"image offset past the end", [](auto& d) { d[6 + 12 + 2] = 0x7F; }},
        {"image size past the end", [](auto& d) { d[6 + 8 + 2] = 0x7F; }},
        {"image header lies about its depth", [](auto& d) { d[22 + 14] = 5; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> data = good;
        c.damage(data);
        std::string path = write("broken.ico", data);
        EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr);
    }
    for (size_t length = 0; length < good.size(); ++length) {
        std::string path =
            write("cut.ico", std::vector<uint8_t>(good.begin(), good.begin() + length));
        ASSERT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE), nullptr)
            << "length " << length;
    }
}

// A few bytes changed, mostly in the headers where sizes, counts and offsets live, to values
// that stress arithmetic (0, 1, sign bits, all ones) or to anything at all.
void damage(std::vector<uint8_t>& data, std::mt19937& random, size_t headerBytes) {
    static constexpr uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x20, 0x10};
    int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
        size_t limit = (random() & 1) ? std::min(headerBytes, data.size()) : data.size();
        size_t at = random() % limit;
        data[at] =
            (random() & 1) ? kEdges[random() % sizeof kEdges] : static_cast<uint8_t>(random());
    }
    if (random() % 8 == 0) {
        data.resize(random() % data.size());
    }
}

// Whatever loads must also draw: a decoder that accepts a lie must not leave it for later.
void drawAndFree(HANDLE image, UINT type) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP canvas = CreateBitmap(40, 40, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, canvas);
    if (type == IMAGE_BITMAP) {
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ was = SelectObject(src, image);
        StretchBlt(dc, 0, 0, 40, 40, src, 0, 0, 64, 64, SRCCOPY);
        SelectObject(src, was);
        DeleteDC(src);
        DeleteObject(image);
    } else {
        DrawIconEx(dc, 0, 0, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(static_cast<HICON>(image));
    }
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
}

TEST_F(GdiImageFile, RandomlyDamagedFilesOfEveryKindNeverCrash) {
    struct Seed {
        const char* name;
        std::vector<uint8_t> data;
        UINT type;
        size_t headerBytes;
    };
    auto rows = [](int bpp) {
        return packRows(7, 5, bpp, [&](int x, int y) { return expectedColour(bpp, x, y); });
    };
    const Seed seeds[] = {
        {"1-bit bitmap", bmpFile(7, 5, 1, {RGB(0, 0, 0), RGB(255, 255, 255)}, rows(1)),
         IMAGE_BITMAP, 62},
        {"4-bit bitmap", bmpFile(7, 5, 4, kPalette, rows(4)), IMAGE_BITMAP, 70},
        {"8-bit bitmap", bmpFile(7, 5, 8, kPalette, rows(8)), IMAGE_BITMAP, 70},
        {"24-bit bitmap", bmpFile(7, 5, 24, {}, rows(24)), IMAGE_BITMAP, 54},
        {"32-bit bitmap", bmpFile(7, 5, 32, {}, rows(32)), IMAGE_BITMAP, 54},
        {"icon", iconFile({{16, 4, RGB(0, 0, 255)}, {32, 32, RGB(255, 0, 0), true}}, 1), IMAGE_ICON,
         6 + 32 + 40 + 64},
        {"cursor", iconFile({{32, 8, RGB(0, 128, 0)}}, 2, 5, 7), IMAGE_CURSOR, 6 + 16 + 40 + 64},
    };
    std::mt19937 random(20261212);
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        for (int round = 0; round < 150; ++round) {
            std::vector<uint8_t> data = seed.data;
            damage(data, random, seed.headerBytes);
            std::string path = write("fuzz.img", data);
            for (int size : {0, 16}) {
                HANDLE h = LoadImage(nullptr, path.c_str(), seed.type, size, size,
                                     LR_LOADFROMFILE | LR_CREATEDIBSECTION);
                if (h != nullptr) {
                    drawAndFree(h, seed.type);
                }
            }
        }
    }
}

TEST_F(GdiImageFile, ResourcesAreNotAvailable) {
    EXPECT_EQ(LoadImage(nullptr, "IDB_SKIN", IMAGE_BITMAP, 0, 0, 0), nullptr);
}

} // namespace

} // namespace uses
