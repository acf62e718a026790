// LoadImage of BMP, ICO and CUR files written by the test: every depth and orientation, RLE
// compression, the icon size picks and hot spots, masked icon drawing, and files that are
// truncated or whose headers lie, which must fail without harm.
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/gdi_canvas.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---- Writing the files -------------------------------------------------------------------------

void put16(Bytes& b, uint32_t v) {
    // Writes the low byte first, so the value is little-endian as BMP, ICO and CUR fields need:
    // put16(b, 0x4D42) appends 0x42 then 0x4D. Only the low 16 bits of v are kept.
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
// The low half goes first through put16, which keeps the whole word little-endian: 0x12345678
// becomes 78 56 34 12.
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Patches a field already written, in place and little-endian. It does no bounds check, so at + 4
// must not be past b.size(). The tests use it to change a size, offset or count after the file is
// built.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Palette entry i, distinct for every index.
COLORREF paletteColour(int i) {
    // RGB() keeps only the low byte of each part, so large indices wrap instead of overflowing: i
    // = 2 gives RGB(37, 232, 154).
    return RGB(i * 16 + 5, 250 - i * 9, (i * 77) % 256);
}
// With colours = 0 it returns an empty table, which is how the 24 and 32 bpp cases write no colour
// table.
std::vector<COLORREF> paletteOf(int colours) {
    std::vector<COLORREF> palette;
    for (int i = 0; i < colours; ++i)
        palette.push_back(paletteColour(i));
    return palette;
}
const std::vector<COLORREF> kBlackAndWhite = {RGB(0, 0, 0), RGB(255, 255, 255)};

// Bytes per row, rounded up to a whole 32-bit word as DIB rows must be. Width 5 at 24 bpp: 120
// bits, (120 + 31) / 32 = 4 words, so 16 bytes. Width 5 at 4 bpp: 20 bits, one word, so 4 bytes.
int stride(int width, int bpp) {
    return ((width * bpp + 31) / 32) * 4;
}

// The BITMAPINFOHEADER and colour table of a DIB.
Bytes infoHeader(int width, int height, int bpp, uint32_t compression,
                 const std::vector<COLORREF>& palette, uint32_t imageSize = 0) {
    // Fields are written in header order: size 40, width, height, planes, bit count, compression,
    // image size, two resolutions, colours used and colours important. A negative height passes
    // through the uint32_t cast unchanged, which marks a top-down DIB.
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
    // The colours-used field is the count actually written. A short table of 8 entries on an 8 bpp
    // image therefore tells the reader to expect 32 bytes of table, not 1024.
    put32(b, (uint32_t)palette.size());
    put32(b, 0);
    // Table entries are stored blue, green, red, reserved (RGBQUAD order), the reverse of
    // COLORREF's byte order.
    for (COLORREF c : palette)
        b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    return b;
}

using PixelFn = std::function<uint32_t(int x, int y)>; // palette index, or 0xAARRGGBB

// Uncompressed rows in file order (bottom-up unless `topDown`), each padded to 4 bytes.
Bytes packRows(int w, int h, int bpp, const PixelFn& value, bool topDown = false) {
    // The buffer starts zeroed because the 1 and 4 bpp cases OR bits into shared bytes instead of
    // storing whole bytes.
    int s = stride(w, bpp);
    Bytes rows(static_cast<size_t>(s * h), 0);
    for (int y = 0; y < h; ++y) {
        // Picture row y goes to file row h - 1 - y when bottom-up. With h = 3, the top picture row
        // y = 0 is written last, at byte offset 2 * s.
        uint8_t* line = rows.data() + (topDown ? y : h - 1 - y) * s;
        for (int x = 0; x < w; ++x) {
            uint32_t v = value(x, y);
            switch (bpp) {
            case 1:
                // The leftmost pixel takes the high bit: x = 0 sets bit 7 of byte 0, and x = 9
                // sets bit 6 of byte 1.
                line[x / 8] |= static_cast<uint8_t>((v & 1) << (7 - x % 8));
                break;
            case 4:
                // Even x takes the high nibble and odd x the low one: x = 2 lands in the high
                // nibble of byte 1.
                line[x / 2] |= static_cast<uint8_t>((v & 0xF) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                line[x] = static_cast<uint8_t>(v);
                break;
            case 24:
                // The value is 0x00RRGGBB, so its low byte is blue and the three bytes land as B,
                // G, R as a 24-bit DIB stores them.
                line[3 * x] = static_cast<uint8_t>(v);
                line[3 * x + 1] = static_cast<uint8_t>(v >> 8);
                line[3 * x + 2] = static_cast<uint8_t>(v >> 16);
                break;
            case 32:
                // Copies the value's bytes as they lie in memory; on a little-endian host
                // 0xAARRGGBB lands as B, G, R, A.
                std::memcpy(line + 4 * x, &v, 4);
                break;
            }
        }
    }
    return rows;
}

uint32_t rgbValue(COLORREF c) {
    // Reorders a COLORREF, held as 0x00BBGGRR, into the 0x00RRGGBB form that packRows expects:
    // RGB(0x12, 0x34, 0x56) becomes 0x123456.
    return static_cast<uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
}

// Prepends the 14-byte file header: the signature, total file size, two reserved words and the
// pixel offset. The offset is 14 + info.size(), so the pixels follow the colour table with no gap.
Bytes bmpFrom(const Bytes& info, const Bytes& bits) {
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

Bytes bmpFile(int w, int h, int bpp, const std::vector<COLORREF>& palette, const Bytes& pixels,
              DWORD compression = BI_RGB) {
    // The image size field is filled only for compressed data, where the reader cannot work it out
    // from width, height and depth. For BI_RGB zero is allowed.
    uint32_t size = compression == BI_RGB ? 0 : (uint32_t)pixels.size();
    return bmpFrom(infoHeader(w, h, bpp, compression, palette, size), pixels);
}

// Test pictures: indices for palettes (runs on purpose, for RLE), colours otherwise.
const int kW = 5, kH = 3;
// Rows are listed top first. The highest index is 7, so every picture fits 4 bpp and a table of
// only 8 entries (the short-table cases).
const int kIndices[kH][kW] = {{1, 1, 1, 2, 3}, {4, 5, 6, 6, 6}, {7, 7, 7, 7, 7}};
int indexAt(int x, int y, int bpp) {
    // At 1 bpp only indices 0 and 1 exist, so a checkerboard is used: (0,0) gives 0 and (1,0)
    // gives 1.
    return bpp == 1 ? (x + y) % 2 : kIndices[y][x];
}
COLORREF trueColourAt(int x, int y) {
    // Gives each pixel a different colour, for example (4, 2) gives RGB(201, 162, 192).
    return RGB(x * 50 + 1, y * 80 + 2, 200 - x * y);
}

// RLE8 or RLE4 rows, bottom row first: runs of two or more as encoded runs, other stretches of
// three or more in absolute mode, the rest as runs of one.
Bytes rleRows(int bpp) {
    // The bytes follow the RLE rules: a nonzero first byte is a count followed by a colour byte,
    // and a zero first byte is an escape. Each row scans runs of equal indices; a stretch with no
    // run of two is sent in absolute mode only if it has three or more pixels.
    Bytes b;
    // An absolute block is escape 0, the count, then the pixels (two per byte at 4 bpp). The block
    // is padded to an even number of bytes, because absolute data must end on a 16-bit boundary.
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
        // At 4 bpp both nibbles hold the same index, so the run is one colour: index 6 becomes
        // 0x66. Filling the nibbles with two different indices instead gives an alternating run.
        b.push_back((uint8_t)(bpp == 8 ? index : index << 4 | index));
    };
    // Rows are emitted bottom first, matching a bottom-up DIB. Trace for row 1 {4,5,6,6,6}:
    // neither 4 nor 5 repeats, and two pixels are too few for absolute mode, so they come out as
    // run(1,4), run(1,5), then run(3,6).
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
        // The row y = 0 is emitted last, so the end-of-bitmap escape 0,1 closes the data. Every
        // earlier row ends with the end-of-line escape 0,0.
        b.push_back(y == 0 ? 1 : 0); // end of line, or end of bitmap after the top row
    }
    return b;
}

// One BMP variant for the tables of tests: its depth, whether rows are top-down, its compression
// and how many table entries it carries.
struct BmpCase {
    const char* what;
    int bpp;
    bool topDown;
    uint32_t compression;
    int colours;                // table entries written
    bool blackAndWhite = false; // a two-colour table of black and white
};

// Each entry's name is also its lookup key for bmpCase. The short-table cases write fewer entries
// than the depth allows, yet still cover the highest index used, 7.
const BmpCase kBmpCases[] = {
    {"1 bpp", 1, false, BI_RGB, 2},
    {"4 bpp", 4, false, BI_RGB, 16},
    {"8 bpp", 8, false, BI_RGB, 256},
    {"8 bpp short table", 8, false, BI_RGB, 8},
    {"8 bpp top-down", 8, true, BI_RGB, 256},
    {"24 bpp", 24, false, BI_RGB, 0},
    {"24 bpp top-down", 24, true, BI_RGB, 0},
    {"32 bpp", 32, false, BI_RGB, 0},
    {"RLE8", 8, false, BI_RLE8, 256},
    {"RLE4", 4, false, BI_RLE4, 16},
    {"4 bpp short table", 4, false, BI_RGB, 8},
    {"1 bpp black and white", 1, false, BI_RGB, 2, true},
};
// Looks a case up by exact name. An unknown name falls back to the first entry, the 1 bpp case,
// rather than failing.
const BmpCase& bmpCase(const char* what) {
    for (const BmpCase& c : kBmpCases)
        if (std::strcmp(c.what, what) == 0) return c;
    return kBmpCases[0];
}

std::vector<COLORREF> paletteFor(const BmpCase& c) {
    return c.blackAndWhite ? kBlackAndWhite : paletteOf(c.colours);
}

Bytes bmpFor(const BmpCase& c) {
    // Compressed cases always take their bytes from rleRows, whatever topDown says. The BI_RGB
    // cases write indices at 8 bpp or below and packed colours above.
    Bytes bits = c.compression == BI_RGB ? packRows(
                                               kW, kH, c.bpp,
                                               [&](int x, int y) {
                                                   return c.bpp <= 8
                                                              ? (uint32_t)indexAt(x, y, c.bpp)
                                                              : rgbValue(trueColourAt(x, y));
                                               },
                                               c.topDown)
                                         : rleRows(c.bpp);
    // A negative height marks the rows as top-down. The rows themselves were already packed in
    // that order by packRows.
    int height = c.topDown ? -kH : kH;
    uint32_t size = c.compression == BI_RGB ? 0 : (uint32_t)bits.size();
    return bmpFrom(infoHeader(kW, height, c.bpp, c.compression, paletteFor(c), size), bits);
}

// Expected colours use the same table that bmpFor wrote, so the 1 bpp black-and-white case expects
// pure black and white on its checkerboard.
COLORREF expectedAt(const BmpCase& c, int x, int y) {
    if (c.bpp > 8) return trueColourAt(x, y);
    return paletteFor(c)[(size_t)indexAt(x, y, c.bpp)];
}

Bytes good8() {
    return bmpFor(bmpCase("8 bpp"));
}
Bytes good24() {
    return bmpFor(bmpCase("24 bpp"));
}
Bytes goodRle8() {
    return bmpFor(bmpCase("RLE8"));
}
// The BITMAPINFOHEADER starts after the 14-byte file header. The broken cases add field offsets to
// it: +4 width, +8 height, +14 bit count, +16 compression and +32 colours used, matching the write
// order in infoHeader.
const size_t kInfoAt = 14; // where BITMAPINFOHEADER starts

// Takes the file by value and returns the changed copy, so a good file can be altered inline
// inside a case's lambda; withByte and cut work the same way.
Bytes withField(Bytes b, size_t at, uint32_t v) {
    set32(b, at, v);
    return b;
}
Bytes withByte(Bytes b, size_t at, uint8_t v) {
    b[at] = v;
    return b;
}
// Only ever shortens: a keep larger than the file returns it unchanged.
Bytes cut(Bytes b, size_t keep) {
    b.resize(std::min(keep, b.size()));
    return b;
}
// A 5x3 RLE8 file with a full 256-entry table around any body. The image size field is set to the
// body's length, so a body can claim more pixels than the picture has.
Bytes rleWithBody(const Bytes& body) {
    return bmpFile(kW, kH, 8, paletteOf(256), body, BI_RLE8);
}

// One icon image of `size` pixels: `colour` (palette entry 1 for indexed depths) except for a
// transparent square in its top-left quarter, whose pixels are black or index 0 so the XOR leaves
// the screen alone. `alphaOnly` (32 bits): the mask is clear and the alpha alone marks it.
struct IconImage {
    // Width and height in pixels; icon images are square.
    int size;
    int bpp;
    COLORREF colour;
    bool alphaOnly = false;
};

// The transparent square covers the top-left size / 4 pixels each way: pixels 0..3 of a 16-pixel
// icon and 0..7 of a 32-pixel one.
bool transparentAt(int x, int y, int size) {
    return x < size / 4 && y < size / 4;
}

Bytes iconImageData(const IconImage& image) {
    // The stored height is twice the icon's, as icon DIBs count the colour and mask halves
    // together: a 16x16 image writes 32. The colour rows come first, then the 1 bpp AND mask rows.
    const int s = image.size;
    std::vector<COLORREF> palette;
    if (image.bpp <= 8) {
        palette = paletteOf(1 << image.bpp);
        // Indexed depths get a full table of 1 << bpp entries, with entry 0 black and entry 1 the
        // wanted colour; the other entries stay as paletteColour gives them and are unused.
        palette[0] = RGB(0, 0, 0);
        palette[1] = image.colour;
    }
    Bytes b = infoHeader(s, s * 2, image.bpp, BI_RGB, palette);
    Bytes colour = packRows(s, s, image.bpp, [&](int x, int y) -> uint32_t {
        bool clear = transparentAt(x, y, s);
        if (image.bpp <= 8) return clear ? 0 : 1;
        if (clear) return 0;
        // 32 bpp opaque pixels get alpha 0xFF, while transparent ones are 0 in every byte, alpha
        // included.
        return (image.bpp == 32 ? 0xFF000000u : 0) | rgbValue(image.colour);
    });
    Bytes mask = packRows(s, s, 1, [&](int x, int y) -> uint32_t {
        // A mask bit of 1 keeps the screen pixel. With alphaOnly the mask is all zero, and only
        // the zero alpha written above marks the transparent square.
        return !image.alphaOnly && transparentAt(x, y, s);
    });
    b.insert(b.end(), colour.begin(), colour.end());
    b.insert(b.end(), mask.begin(), mask.end());
    return b;
}

// An ICO (type 1) or CUR (type 2, with a hot spot in each entry) file.
Bytes iconFile(const std::vector<IconImage>& images, int type = 1, POINT hotSpot = {0, 0}) {
    // Header: reserved 0, type, image count. Then a 16-byte entry per image, then the image data
    // in the same order.
    Bytes b;
    put16(b, 0);
    put16(b, type);
    put16(b, (uint32_t)images.size());
    std::vector<Bytes> data;
    for (const IconImage& i : images)
        data.push_back(iconImageData(i));
    // The first image starts right after the directory, at 6 + 16 * n: 22 for one image and 38 for
    // two.
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t k = 0; k < images.size(); ++k) {
        // Width and height bytes hold size modulo 256, so a 256-pixel image would be recorded as
        // 0. The colour count and reserved bytes stay zero.
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back(0);
        b.push_back(0);
        // For icons these two words are planes and bit count; for cursors the same two words hold
        // the hot spot's x and y.
        put16(b, type == 2 ? hotSpot.x : 1);
        put16(b, type == 2 ? hotSpot.y : images[k].bpp);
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

// A 16x16 4-bit image and a 32x32 24-bit one.
Bytes twoSizeIcon() {
    // The first image's data (40 header + 64 table + 128 colour + 64 mask bytes) starts at 38. The
    // second starts at 334. The broken cases patch these entries at 6 + 8 (size), 6 + 12 (offset),
    // and 22 + 8 and 22 + 12 for the second entry.
    return iconFile({{16, 4, kSmallColour}, {32, 24, kLargeColour}});
}
Bytes oneSmallIcon() {
    return iconFile({{16, 4, kSmallColour}});
}

// ---- Reading them back -------------------------------------------------------------------------

// Reads a bitmap's pixels through a memory DC.
void expectPixels(HBITMAP bitmap, const std::function<COLORREF(int, int)>& want, int w, int h) {
    // The bitmap is selected into a memory DC because GetPixel reads only through a DC. The old
    // object is put back before the DC is deleted. ASSERT_EQ returns only from this helper, so a
    // failing caller goes on to its next check.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(GetPixel(dc, x, y), want(x, y)) << x << "," << y;
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Every pixel of a bitmap, read back through a DC, row by row.
std::vector<COLORREF> pixelsOf(HBITMAP b, int w, int h) {
    // Pixels are returned row-major with the top row first, so pixel (x, y) is at index y * w + x.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    std::vector<COLORREF> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

// An icon's parts: the width of its mask, a colour from well inside its opaque part, its hot spot
// and whether it is an icon rather than a cursor. -1 when it has none.
struct IconParts {
    int width = -1;
    int maskHeight = -1;
    COLORREF opaque = CLR_INVALID;
    POINT hotSpot{};
    BOOL isIcon = FALSE;
};
IconParts partsOf(HICON icon) {
    IconParts parts;
    ICONINFO info{};
    // A failed GetIconInfo leaves every field at its -1 or invalid value, so the checks that
    // follow fail instead of crashing.
    if (!GetIconInfo(icon, &info)) return parts;
    BITMAP bm{};
    // The height comes from the mask, so a monochrome icon, whose mask holds both halves, would
    // report twice its width.
    GetObject(info.hbmMask, sizeof(bm), &bm);
    parts.width = bm.bmWidth;
    parts.maskHeight = bm.bmHeight;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmColor);
    parts.opaque = GetPixel(dc, bm.bmWidth * 3 / 4, bm.bmWidth * 3 / 4);
    SelectObject(dc, old);
    DeleteDC(dc);
    parts.hotSpot = POINT{static_cast<LONG>(info.xHotspot), static_cast<LONG>(info.yHotspot)};
    parts.isIcon = info.fIcon;
    // GetIconInfo hands the caller new bitmaps that it must delete. The colour bitmap is null for
    // a monochrome icon, hence the check.
    DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    return parts;
}

// Checks the whole canvas, not only the icon's square, so drawing that spills past the icon fails
// too. A 16-pixel icon at (3, 4) must leave x 3..6, y 4..7 as background and paint the rest of x
// 3..18, y 4..19.
void expectIconDrawn(const Canvas& canvas, int x0, int y0, int size, COLORREF colour,
                     COLORREF background) {
    for (int y = 0; y < canvas.height; ++y)
        for (int x = 0; x < canvas.width; ++x) {
            bool in = x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
            COLORREF want = in && !transparentAt(x - x0, y - y0, size) ? colour : background;
            ASSERT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
        }
}

// Whatever loads must also draw: a decoder that accepts a lie must not leave it for later.
void drawAndFree(HANDLE image, UINT type) {
    // The bitmap is copied with fixed 40x40 and 64x64 source rectangles whatever its real size, so
    // GDI reads the bits and dimensions the loader produced through both a plain and a stretching
    // copy.
    Canvas canvas(40, 40, RGB(0, 0, 0));
    if (type == IMAGE_BITMAP) {
        BITMAP bm = {};
        EXPECT_EQ(GetObject(image, sizeof bm, &bm), (int)sizeof bm);
        HDC src = CreateCompatibleDC(nullptr);
        HGDIOBJ was = SelectObject(src, image);
        BitBlt(canvas.dc, 0, 0, 40, 40, src, 0, 0, SRCCOPY);
        StretchBlt(canvas.dc, 0, 0, 40, 40, src, 0, 0, 64, 64, SRCCOPY);
        SelectObject(src, was);
        DeleteDC(src);
        // The handle is always freed here; callers must not use or delete it afterwards.
        DeleteObject(image);
    } else {
        DrawIconEx(canvas.dc, 0, 0, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
        DestroyIcon(static_cast<HICON>(image));
    }
}

class GdiImageFile : public testing::Test {
protected:
    // Each test gets its own temporary folder, and TearDown resets it so the folder goes away even
    // when a test fails.
    void SetUp() override {
        folder_.emplace("vek2-gdi-image");
        dir_ = folder_->path();
        ASSERT_FALSE(dir_.empty());
    }
    void TearDown() override { folder_.reset(); }

    // Parent folders are created first, so names with a subfolder work. Truncating lets one name
    // such as "broken.bmp" be rewritten with fresh contents for each case.
    std::string write(const std::string& name, const Bytes& data) {
        fs::path path = dir_ / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()),
                   static_cast<std::streamsize>(data.size()));
        return path.string();
    }

    std::optional<vektest::TempFolder> folder_;
    fs::path dir_;
};

// ---- BMP ---------------------------------------------------------------------------------------

TEST_F(GdiImageFile, BitmapsOfEveryDepthLoadAsDibSectionsAndDeviceBitmaps) {
    // Each case is loaded twice: as a device-dependent bitmap and, with LR_CREATEDIBSECTION, as a
    // DIB section.
    for (UINT flags : {(UINT)LR_LOADFROMFILE, (UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        for (const BmpCase& c : kBmpCases) {
            SCOPED_TRACE(std::string(c.what) + (flags & LR_CREATEDIBSECTION ? " as DIB" : ""));
            std::string path = write("good.bmp", bmpFor(c));
            HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
            ASSERT_NE(bitmap, nullptr);
            DIBSECTION ds{};
            // GetObject's return value tells the two kinds apart: a DIB section fills the whole
            // DIBSECTION, and a device bitmap only its BITMAP part.
            int size = GetObject(bitmap, sizeof ds, &ds);
            EXPECT_EQ(ds.dsBm.bmWidth, kW);
            EXPECT_EQ(ds.dsBm.bmHeight, kH);
            if (flags & LR_CREATEDIBSECTION) {
                EXPECT_EQ(size, (int)sizeof(DIBSECTION));
                EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
                EXPECT_NE(ds.dsBm.bmBits, nullptr);
            } else {
                EXPECT_EQ(size, (int)sizeof(BITMAP));
                EXPECT_EQ(ds.dsBm.bmBitsPixel, c.blackAndWhite ? 1 : 32)
                    << "only black-and-white stays monochrome";
            }
            expectPixels(
                bitmap, [&](int x, int y) { return expectedAt(c, x, y); }, kW, kH);
            DeleteObject(bitmap);
        }
    }
}

TEST_F(GdiImageFile, DibSectionsFromFilesKeepTheirDepthAndColourTable) {
    for (const BmpCase& c : kBmpCases) {
        // Only uncompressed cases are checked here; the RLE ones are covered by the test above.
        if (c.compression != BI_RGB) continue;
        SCOPED_TRACE(c.what);
        std::string path = write("depth.bmp", bmpFor(c));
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
            // The section may hold more entries than the file wrote (a short 8-entry table at 4
            // bpp may come back as 16), so only the written entries are compared.
            UINT count = GetDIBColorTable(dc, 0, 256, table);
            EXPECT_GE(count, (UINT)c.colours);
            std::vector<COLORREF> palette = paletteFor(c);
            for (int i = 0; i < c.colours; ++i)
                ASSERT_EQ(RGB(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue),
                          palette[(size_t)i])
                    << i;
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        DeleteObject(bitmap);
    }
}

TEST_F(GdiImageFile, CoreHeaderBitmapsLoadToo) {
    // The 12-byte header of the oldest BMP files, with three-byte table entries.
    Bytes info;
    // A 12-byte BITMAPCOREHEADER holds 16-bit width and height, planes and bit count. Its table
    // entries are three bytes, B, G, R, so 256 of them take 768 bytes.
    put32(info, 12);
    put16(info, kW);
    put16(info, kH);
    put16(info, 1);
    put16(info, 8);
    for (int i = 0; i < 256; ++i) {
        COLORREF c = paletteColour(i);
        info.insert(info.end(), {GetBValue(c), GetGValue(c), GetRValue(c)});
    }
    Bytes rows = packRows(kW, kH, 8, [](int x, int y) { return (uint32_t)indexAt(x, y, 8); });
    std::string path = write("core.bmp", bmpFrom(info, rows));
    HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    expectPixels(
        bitmap, [](int x, int y) { return paletteColour(indexAt(x, y, 8)); }, kW, kH);
    DeleteObject(bitmap);
}

TEST_F(GdiImageFile, PixelsStartWhereTheFileHeaderSays) {
    // Some writers leave a gap between the colour table and the pixels; the offset in the file
    // header is what counts.
    Bytes info = infoHeader(kW, kH, 8, BI_RGB, paletteOf(256));
    // Six filler bytes sit where the pixels would start. Then the offset at byte 10 is patched to
    // 14 + 1064 + 6 = 1084 and the file size at byte 2 is patched to match.
    Bytes file = bmpFrom(info, Bytes(6, 0xAB));
    Bytes rows = packRows(kW, kH, 8, [](int x, int y) { return (uint32_t)indexAt(x, y, 8); });
    file.insert(file.end(), rows.begin(), rows.end());
    set32(file, 10, (uint32_t)(14 + info.size() + 6));
    set32(file, 2, (uint32_t)file.size());
    std::string path = write("gap.bmp", file);
    HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    ASSERT_NE(bitmap, nullptr);
    expectPixels(
        bitmap, [](int x, int y) { return paletteColour(indexAt(x, y, 8)); }, kW, kH);
    DeleteObject(bitmap);
}

const std::vector<COLORREF> kFourColours = {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0),
                                            RGB(0, 0, 255)};

TEST_F(GdiImageFile, RunLengthDeltasAndAlternatingRunsDecode) {
    // RLE8, 4x3: bottom row a run of red; middle row skipped by a delta; top row absolute
    // green, blue, red then a run of one black.
    const Bytes rle8 = {4, 1, 0, 0, 0, 2, 0, 1, 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 1};
    std::string path8 = write("rle8.bmp", bmpFile(4, 3, 8, kFourColours, rle8, BI_RLE8));
    HBITMAP b8 = static_cast<HBITMAP>(LoadImage(nullptr, path8.c_str(), IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    ASSERT_NE(b8, nullptr);
    auto p8 = pixelsOf(b8, 4, 3);
    EXPECT_EQ(p8[8], RGB(255, 0, 0));
    EXPECT_EQ(p8[11], RGB(255, 0, 0));
    // Nothing writes the skipped middle row, so it keeps index 0, which is black in this table.
    EXPECT_EQ(p8[4], RGB(0, 0, 0)) << "skipped by the delta";
    EXPECT_EQ(p8[0], RGB(0, 255, 0));
    EXPECT_EQ(p8[1], RGB(0, 0, 255));
    EXPECT_EQ(p8[2], RGB(255, 0, 0));
    EXPECT_EQ(p8[3], RGB(0, 0, 0));
    DeleteObject(b8);

    // RLE4, 5x1: a run alternating indexes 1 and 2, then end of bitmap.
    const Bytes rle4 = {5, 0x12, 0, 1};
    std::string path4 = write("rle4.bmp", bmpFile(5, 1, 4, kFourColours, rle4, BI_RLE4));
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
    const Bytes rle8 = {200, 1, 0, 2, 250, 250, 10, 2, 0, 1};
    std::string path = write("wild.bmp", bmpFile(4, 2, 8, kFourColours, rle8, BI_RLE8));
    HBITMAP b =
        static_cast<HBITMAP>(LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(pixelsOf(b, 4, 2)[4], RGB(255, 0, 0));
    DeleteObject(b);
}

TEST_F(GdiImageFile, PathsResolveWithoutRegardToCaseOrSlashes) {
    // The bitmap is written under one spelling of folder and file name and loaded with another
    // case and backslashes. Its one pixel 0x123456 reads back as RGB(0x12, 0x34, 0x56).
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
    // A missing file must fail with ERROR_FILE_NOT_FOUND, so a caller can tell a bad path from a
    // bad file.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// A broken file: `mustFail` when no sane reading exists; otherwise loading may succeed, but must
// neither crash nor read past the end.
struct BrokenCase {
    // The case name, also used as the trace text.
    const char* what;
    // Builds the bytes afresh each time, so cases never share a buffer.
    std::function<Bytes()> make;
    bool mustFail;
};

const BrokenCase kBrokenBmps[] = {
    {"empty file", [] { return Bytes(); }, true},
    {"ten bytes", [] { return cut(good8(), 10); }, true},
    {"wrong magic", [] { return withByte(good8(), 0, 'X'); }, true},
    {"header cut short", [] { return cut(good8(), kInfoAt + 20); }, true},
    {"colour table cut short", [] { return cut(good8(), kInfoAt + 40 + 100); }, true},
    {"pixels cut short", [] { return cut(good8(), good8().size() - 5); }, true},
    {"pixel offset past the end", [] { return withField(good8(), 10, 100000); }, false},
    {"huge width", [] { return withField(good8(), kInfoAt + 4, 0x7FFFFFFF); }, true},
    {"huge height", [] { return withField(good8(), kInfoAt + 8, 0x7FFFFFFF); }, true},
    {"huge negative height", [] { return withField(good8(), kInfoAt + 8, 0x80000000u); }, true},
    {"zero width", [] { return withField(good8(), kInfoAt + 4, 0); }, true},
    {"zero height", [] { return withField(good8(), kInfoAt + 8, 0); }, true},
    {"width beyond the data", [] { return withByte(good24(), kInfoAt + 5, 0x40); }, true},
    {"7 bits per pixel", [] { return withByte(good8(), kInfoAt + 14, 7); }, true},
    {"header size zero", [] { return withField(good24(), kInfoAt, 0); }, true},
    {"header size too big", [] { return withField(good8(), kInfoAt, 100000); }, true},
    {"header size too small", [] { return withField(good8(), kInfoAt, 8); }, true},
    {"unknown compression", [] { return withField(good8(), kInfoAt + 16, 9); }, true},
    {"RLE8 on a 24-bit header", [] { return withField(good24(), kInfoAt + 16, BI_RLE8); }, true},
    {"top-down RLE", [] { return withField(goodRle8(), kInfoAt + 8, (uint32_t)-kH); }, true},
    {"colour count lies", [] { return withField(good8(), kInfoAt + 32, 100000); }, false},
    {"colour table larger than the file",
     [] { return withField(withByte(good24(), kInfoAt + 14, 8), kInfoAt + 32, 256); }, true},
    {"RLE run past the row end",
     [] {
         // A run of 255 of index 3 on a 5-pixel row, then end of line and end of bitmap.
         return rleWithBody({255, 3, 0, 0, 0, 1});
     },
     false},
    {"RLE absolute past the row end",
     [] {
         // An absolute block of 200 pixels on a 5-pixel row.
         Bytes body = {0, 200};
         body.insert(body.end(), 200, 4);
         body.insert(body.end(), {0, 1});
         return rleWithBody(body);
     },
     false},
    {"RLE absolute past the file end",
     [] {
         // An absolute block that claims 250 pixels, but only three bytes follow.
         return rleWithBody({0, 250, 1, 2, 3});
     },
     false},
    {"RLE delta past the image",
     [] {
         // The delta escape moves 255 right and 255 up, then a run of 5 and end of bitmap.
         return rleWithBody({0, 2, 255, 255, 5, 1, 0, 1});
     },
     false},
    {"RLE without an end",
     [] {
         // Two runs with no end-of-bitmap escape; the data just stops.
         return rleWithBody({2, 1, 0, 0, 2, 3});
     },
     false},
    {"RLE picture far larger than its file could fill",
     [] { return withField(withField(goodRle8(), kInfoAt + 4, 11809), kInfoAt + 8, 17666); }, true},
    {"RLE too many lines",
     [] {
         // Fifty rows of run-then-end-of-line on a picture three rows tall.
         Bytes body;
         for (int i = 0; i < 50; ++i)
             body.insert(body.end(), {5, 9, 0, 0});
         body.insert(body.end(), {0, 1});
         return rleWithBody(body);
     },
     false},
};

TEST_F(GdiImageFile, BrokenBitmapFilesFailCleanly) {
    // Both loading paths run, because device bitmaps and DIB sections decode through different
    // routes.
    for (UINT flags : {(UINT)LR_LOADFROMFILE, (UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        for (const BrokenCase& c : kBrokenBmps) {
            SCOPED_TRACE(c.what);
            std::string path = write("broken.bmp", c.make());
            HANDLE image = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
            // For a case that may load, only the absence of harm is checked; a handle that does
            // come back must still be a real bitmap.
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

TEST_F(GdiImageFile, IconFilesGiveTheImageNearestTheAskedSize) {
    // Two images, 16x16 4 bpp and 32x32 24 bpp, each in its own colour, so the picked image can be
    // told apart by colour as well as by size.
    std::string path = write("two.ico", twoSizeIcon());
    struct Case {
        const char* what;
        int ask;
        UINT flags;
        int size;
        COLORREF colour;
        bool scaled; // drawn pixel for pixel only when unscaled
    };
    const Case cases[] = {
        {"small", 16, 0, 16, kSmallColour, false},
        {"large", 32, 0, 32, kLargeColour, false},
        {"default size", 0, LR_DEFAULTSIZE, 32, kLargeColour, false},
        {"no size asked: the first image as it is", 0, 0, 16, kSmallColour, false},
        {"nearest is the small one, scaled", 20, 0, 20, kSmallColour, true},
    };
    const COLORREF background = RGB(0, 160, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, c.ask, c.ask,
                                      LR_LOADFROMFILE | c.flags);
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
        EXPECT_EQ(partsOf(icon).opaque, c.colour);

        if (!c.scaled) {
            Canvas canvas(40, 40, background);
            EXPECT_TRUE(DrawIconEx(canvas.dc, 3, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
            expectIconDrawn(canvas, 3, 4, c.size, c.colour, background);
        }
        EXPECT_TRUE(DestroyIcon(icon));
    }
    // The same file must not load as a cursor, because its type word says icon.
    EXPECT_EQ(LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE), nullptr)
        << "an icon file is not a cursor";
}

TEST_F(GdiImageFile, DrawIconUsesTheSystemIconSize) {
    std::string path = write("large.ico", iconFile({{32, 24, kLargeColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    // Asserted rather than assumed: the expected drawing below relies on DrawIcon drawing at this
    // size.
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
    const COLORREF background = RGB(9, 9, 9);
    Canvas canvas(40, 40, background);
    EXPECT_TRUE(DrawIcon(canvas.dc, 5, 2, icon));
    expectIconDrawn(canvas, 5, 2, 32, kLargeColour, background);
    DestroyIcon(icon);
}

TEST_F(GdiImageFile, IconSizesDefaultToTheSystemIconSizeWhenAsked) {
    // A 16x16 icon: DrawIcon and DI_DEFAULTSIZE stretch it to the system size, a zero size
    // without the flag keeps its own.
    std::string path = write("small.ico", iconFile({{16, 24, kSmallColour}}));
    // The checks read pixels at the drawn size's edges, so a 16x16 icon proves whether the drawing
    // call stretched it or kept it.
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    const int system = GetSystemMetrics(SM_CXICON);
    const COLORREF background = RGB(9, 9, 9);
    struct Case {
        const char* what;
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
        SCOPED_TRACE(c.what);
        Canvas canvas(40, 40, background);
        EXPECT_TRUE(c.draw(canvas.dc));
        // Well inside the opaque part, and just past each edge.
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size - 2), kSmallColour);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size, 2 + c.size - 2), background);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size), background);
        // (3, 3) lies in the transparent quarter at both 16 and the system size: offsets 0..3 or
        // more from the origin at 2.
        EXPECT_EQ(GetPixel(canvas.dc, 3, 3), background);
    }
    DestroyIcon(icon);
}

TEST_F(GdiImageFile, FlickerFreeBrushFillsBehindTheIcon) {
    // With a brush, the icon is drawn over that brush off screen and the square copied whole.
    std::string path = write("brush.ico", iconFile({{16, 24, kSmallColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    const COLORREF background = RGB(9, 9, 9), fill = RGB(0, 90, 180);
    HBRUSH brush = CreateSolidBrush(fill);
    Canvas canvas(40, 40, background);
    // Inside the square, transparent pixels must show the brush rather than the canvas, and the
    // canvas outside the square must stay untouched.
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

TEST_F(GdiImageFile, CursorFilesCarryTheirHotSpot) {
    struct Case {
        const char* what;
        IconImage image;
        POINT hotSpot;
        int ask;
        UINT flags;
    };
    const Case cases[] = {
        {"24 bpp at the default size", {32, 24, kLargeColour}, {7, 11}, 0, LR_DEFAULTSIZE},
        {"8 bpp at the asked size", {32, 8, RGB(0, 128, 0)}, {5, 7}, 32, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The hot spot goes into the directory entry of a type-2 file, and partsOf reads it back
        // through GetIconInfo.
        std::string path = write("hand.cur", iconFile({c.image}, 2, c.hotSpot));
        HCURSOR cursor = (HCURSOR)LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, c.ask, c.ask,
                                            LR_LOADFROMFILE | c.flags);
        ASSERT_NE(cursor, nullptr);
        IconParts parts = partsOf(cursor);
        EXPECT_EQ(parts.width, 32);
        EXPECT_EQ(parts.opaque, c.image.colour);
        EXPECT_FALSE(parts.isIcon);
        EXPECT_EQ(parts.hotSpot.x, c.hotSpot.x);
        EXPECT_EQ(parts.hotSpot.y, c.hotSpot.y);
        HICON copy = CopyIcon(cursor);
        EXPECT_TRUE(DestroyCursor(cursor));
        // The copy is checked after the cursor it came from has been destroyed.
        EXPECT_EQ(partsOf(copy).width, 32) << "a copy outlives its original";
        EXPECT_TRUE(DestroyIcon(copy));
        // A second DestroyIcon on a handle already destroyed must report failure, not succeed
        // again.
        EXPECT_FALSE(DestroyIcon(copy));
    }
}

TEST_F(GdiImageFile, IconsOfEveryDepthDrawTheirColoursThroughTheirMask) {
    struct Case {
        const char* what;
        IconImage image;
    };
    const Case cases[] = {
        // A monochrome icon can only be white on its black.
        {"1 bpp", {16, 1, RGB(255, 255, 255)}},
        {"4 bpp", {16, 4, RGB(30, 60, 240)}},
        {"8 bpp", {16, 8, RGB(30, 60, 240)}},
        {"24 bpp", {16, 24, RGB(30, 60, 240)}},
        {"32 bpp", {16, 32, RGB(30, 60, 240)}},
        {"32 bpp transparent by alpha alone", {16, 32, RGB(10, 10, 200), true}},
    };
    const COLORREF background = RGB(0, 160, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = write("depth.ico", iconFile({c.image}));
        HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
        ASSERT_NE(icon, nullptr);
        Canvas canvas(40, 40, background);
        // When a 1 bpp source is blitted onto colour, GDI maps its 0 and 1 bits through the
        // destination's text and background colours. These odd values would show up if DrawIconEx
        // let them leak into the result.
        SetTextColor(canvas.dc, RGB(1, 2, 3)); // DrawIconEx must not depend on these
        SetBkColor(canvas.dc, RGB(4, 5, 6));
        EXPECT_TRUE(DrawIconEx(canvas.dc, 2, 3, icon, 0, 0, 0, nullptr, DI_NORMAL));
        expectIconDrawn(canvas, 2, 3, 16, c.image.colour, background);
        DestroyIcon(icon);
    }
}

TEST_F(GdiImageFile, AnIconIsScaledToTheSizeAskedWhenTheFileLacksIt) {
    std::string path = write("only32.ico", iconFile({{32, 24, kLargeColour}}));
    // The file holds only a 32x32 image, so a 16x16 request must scale it. The 8x8 transparent
    // square shrinks to 4x4, which keeps (1, 1) background and (12, 12) opaque.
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
    // (16, 16) is just past the 16-pixel icon, so it must stay background.
    EXPECT_EQ(GetPixel(canvas.dc, 16, 16), background);
    DestroyIcon(icon);
}

const BrokenCase kBrokenIcons[] = {
    {"empty file", [] { return Bytes(); }, true},
    {"directory only", [] { return cut(twoSizeIcon(), 6); }, true},
    {"reserved word set", [] { return withByte(oneSmallIcon(), 0, 1); }, true},
    {"no images", [] { return withByte(twoSizeIcon(), 4, 0); }, true},
    {"count beyond the entries", [] { return withByte(cut(twoSizeIcon(), 6 + 16), 4, 200); }, true},
    {"more entries than the file holds", [] { return withByte(oneSmallIcon(), 4, 200); }, true},
    {"wrong type", [] { return withByte(twoSizeIcon(), 2, 7); }, true},
    {"image offset past the end",
     [] { return withField(withField(twoSizeIcon(), 6 + 12, 1u << 30), 22 + 12, 1u << 30); }, true},
    {"image offset just past the end", [] { return withByte(oneSmallIcon(), 6 + 12 + 2, 0x7F); },
     true},
    {"image size past the end",
     [] { return withField(withField(twoSizeIcon(), 6 + 8, 1u << 30), 22 + 8, 1u << 30); }, true},
    {"image size just past the end", [] { return withByte(oneSmallIcon(), 6 + 8 + 2, 0x7F); },
     true},
    {"image header lies about its depth", [] { return withByte(oneSmallIcon(), 22 + 14, 5); },
     true},
    {"images cut short",
     [] {
         Bytes b = twoSizeIcon();
         // Drops the end of the second image's mask.
         return cut(b, b.size() - 40);
     },
     false},
    {"image header garbage",
     [] {
         Bytes b = twoSizeIcon();
         // Overwrites the whole 40-byte header of the first image, which starts at 38.
         for (size_t i = 6 + 32; i < 6 + 32 + 40; ++i)
             b[i] = 0xFF;
         return b;
     },
     false},
    {"image claims a huge width",
     [] {
         // Offset 26 is the width field in the header of a one-image file.
         return withField(iconFile({{16, 24, kSmallColour}}), 6 + 16 + 4, 0x7FFFFFFF);
     },
     true},
};

TEST_F(GdiImageFile, BrokenIconFilesFailCleanly) {
    for (const BrokenCase& c : kBrokenIcons) {
        SCOPED_TRACE(c.what);
        std::string path = write("broken.ico", c.make());
        // Two sizes are asked for, because the size can change which image and which scaling path
        // the loader uses.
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
        // The same file is also loaded as a cursor, which goes through the cursor's own path.
        HCURSOR cursor =
            (HCURSOR)LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 32, 32, LR_LOADFROMFILE);
        if (c.mustFail) {
            EXPECT_EQ(cursor, nullptr);
        }
        if (cursor) DestroyCursor(cursor);
    }
}

// ---- Truncated and damaged files ---------------------------------------------------------------

// Every truncation of a good file fails; none reads past the end (run under ASan in CI).
TEST_F(GdiImageFile, EveryTruncationOfAGoodFileFails) {
    struct Case {
        const char* what;
        Bytes good;
        UINT type;
    };
    const Case cases[] = {
        {"24 bpp bitmap", good24(), IMAGE_BITMAP},
        {"4 bpp icon", oneSmallIcon(), IMAGE_ICON},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every strict prefix, from empty up to one byte short, is written and loaded. The size 16
        // is passed for both types.
        for (size_t length = 0; length < c.good.size(); ++length) {
            std::string path = write("cut.img", Bytes(c.good.begin(), c.good.begin() + length));
            ASSERT_EQ(LoadImage(nullptr, path.c_str(), c.type, 16, 16, LR_LOADFROMFILE), nullptr)
                << "length " << length;
        }
    }
}

// Good files damaged three ways, each with a fixed seed so a failure repeats: bytes overwritten,
// cut off or doubled anywhere; a few bytes, mostly in the headers where sizes, counts and offsets
// live, set to values that stress arithmetic (0, 1, sign bits, all ones) or to anything at all;
// three bytes anywhere set to anything. Loading may succeed or fail, but whatever loads must draw
// and nothing may crash.
void overwriteCutOrDouble(Bytes& b, std::mt19937& random, size_t) {
    // Applies one to four changes. Each change may shorten or lengthen the buffer, so the position
    // is drawn afresh from the current size each time.
    int damage = 1 + (int)(random() % 4);
    for (int k = 0; k < damage && !b.empty(); ++k) {
        size_t at = random() % b.size();
        switch (random() % 4) {
        case 0:
            b[at] = (uint8_t)random();
            break;
        case 1:
            // 0xFF in a size, count or offset byte makes the value huge or negative.
            b[at] = 0xFF;
            break;
        case 2:
            // Keeps bytes up to and including position at, so the file never becomes empty here.
            b.resize(at + 1);
            break;
        default:
            b.insert(b.begin() + (long)at, b.begin(),
                     b.begin() + (long)std::min(at, b.size() - at));
            break;
        }
    }
}

void headerEdges(Bytes& data, std::mt19937& random, size_t headerBytes) {
    // Values on arithmetic edges, mixed with random bytes half the time.
    static constexpr uint8_t kEdges[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x20, 0x10};
    int changes = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < changes; ++k) {
        // Half the changes fall within headerBytes, where the sizes, counts and offsets live; the
        // rest fall anywhere in the file.
        size_t limit = (random() & 1) ? std::min(headerBytes, data.size()) : data.size();
        size_t at = random() % limit;
        data[at] =
            (random() & 1) ? kEdges[random() % sizeof kEdges] : static_cast<uint8_t>(random());
    }
    // One time in eight the file is also cut to a random shorter length.
    if (random() % 8 == 0) {
        data.resize(random() % data.size());
    }
}

void threeBytesAnywhere(Bytes& data, std::mt19937& random, size_t) {
    for (int k = 0; k < 3; ++k)
        data[random() % data.size()] = static_cast<uint8_t>(random());
}

TEST_F(GdiImageFile, RandomlyDamagedFilesLoadOrFailWithoutHarm) {
    struct Source {
        const char* what;
        Bytes bytes;
        UINT type;
        size_t headerBytes;
    };
    // File header plus info header; each BMP source adds its table size, for example 2 * 4 = 8 at
    // 1 bpp, 8 * 4 = 32 for the short table and 256 * 4 = 1024 at 8 bpp.
    const size_t bmpHeader = 14 + 40;
    const Source sources[] = {
        {"1 bpp", bmpFor(bmpCase("1 bpp black and white")), IMAGE_BITMAP, bmpHeader + 8},
        {"4 bpp", bmpFor(bmpCase("4 bpp")), IMAGE_BITMAP, bmpHeader + 64},
        {"8 bpp", good8(), IMAGE_BITMAP, bmpHeader + 1024},
        {"8 bpp short table", bmpFor(bmpCase("8 bpp short table")), IMAGE_BITMAP, bmpHeader + 32},
        {"RLE8", goodRle8(), IMAGE_BITMAP, bmpHeader + 1024},
        {"RLE4", bmpFor(bmpCase("RLE4")), IMAGE_BITMAP, bmpHeader + 64},
        {"RLE8 with a delta",
         bmpFile(4, 3, 8, kFourColours,
                 {4, 1, 0, 0, 0, 2, 0, 1, 0, 3, 2, 3, 1, 0, 1, 0, 0, 0, 0, 1}, BI_RLE8),
         IMAGE_BITMAP, bmpHeader + 16},
        {"24 bpp", good24(), IMAGE_BITMAP, bmpHeader},
        {"32 bpp", bmpFor(bmpCase("32 bpp")), IMAGE_BITMAP, bmpHeader},
        {"icon", twoSizeIcon(), IMAGE_ICON, 6 + 32 + 40 + 64},
        {"8 bpp icon", iconFile({{16, 8, RGB(1, 2, 3)}}), IMAGE_ICON, 6 + 16 + 40 + 1024},
        {"32 bpp icon with alpha", iconFile({{32, 32, RGB(255, 0, 0), true}}), IMAGE_ICON,
         6 + 16 + 40},
        {"cursor", iconFile({{32, 8, RGB(0, 128, 0)}}, 2, {5, 7}), IMAGE_CURSOR,
         6 + 16 + 40 + 1024},
    };
    struct Damage {
        const char* what;
        void (*apply)(Bytes&, std::mt19937&, size_t);
        int rounds;
    };
    const Damage damages[] = {
        {"overwritten, cut or doubled", overwriteCutOrDouble, 60},
        {"header edges", headerEdges, 150},
        {"three bytes anywhere", threeBytesAnywhere, 60},
    };
    // One generator runs through every source and damage in order. Adding, removing or reordering
    // sources, damages or rounds therefore changes the bytes every later case receives.
    std::mt19937 random(20261212);
    for (const Source& source : sources) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(source.what) + ", " + damage.what);
            for (int round = 0; round < damage.rounds; ++round) {
                Bytes b = source.bytes;
                damage.apply(b, random, source.headerBytes);
                std::string path = write("damaged.img", b);
                // Odd rounds ask for a DIB section, so both bitmap paths see damaged input.
                UINT flags = LR_LOADFROMFILE | (round % 2 ? LR_CREATEDIBSECTION : 0);
                // A size of 0 and a size of 16 are both asked for, since they can lead the loader
                // down different paths for icons.
                for (int size : {0, 16}) {
                    HANDLE image = LoadImage(nullptr, path.c_str(), source.type, size, size, flags);
                    if (image) drawAndFree(image, source.type);
                }
            }
        }
    }
}

// ---- Icons made in memory ----------------------------------------------------------------------

// A 5x1 icon whose mask/colour pairs cover the cases of (screen AND mask) XOR colour.
HICON maskCaseIcon() {
    // A monochrome bitmap's rows are padded to 16 bits, so one 5-pixel row takes two bytes.
    const BYTE maskRow[2] = {0x38, 0}; // pixels 2, 3 and 4 have mask 1
    HBITMAP mask = CreateBitmap(5, 1, 1, 1, maskRow);
    Canvas colourCanvas(40, 40, RGB(0, 0, 0));
    // The colour bitmap is compatible with the canvas, and each pixel is set one by one through a
    // memory DC.
    HBITMAP colour = CreateCompatibleBitmap(colourCanvas.dc, 5, 1);
    HDC dc = CreateCompatibleDC(colourCanvas.dc);
    HGDIOBJ old = SelectObject(dc, colour);
    SetPixelV(dc, 0, 0, RGB(0, 0, 0));       // mask 0, black: black
    SetPixelV(dc, 1, 0, RGB(10, 200, 30));   // mask 0: its colour
    SetPixelV(dc, 2, 0, RGB(0, 0, 0));       // mask 1, black: transparent
    SetPixelV(dc, 3, 0, RGB(255, 255, 255)); // mask 1, white: screen inverted
    SetPixelV(dc, 4, 0, RGB(0, 0, 255));     // mask 1, blue: screen XOR blue
    SelectObject(dc, old);
    DeleteDC(dc);
    // fIcon TRUE, hot spot 0,0, then mask and colour; both bitmaps together give the five mask and
    // colour pairs.
    ICONINFO info = {TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    // The icon keeps copies; the caller's bitmaps are its own to delete.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

// The mask ANDed, then the colours XORed; either part alone is copied as it is.
TEST_F(GdiImageFile, IconsDrawAsScreenAndMaskXorColour) {
    // Each channel differs, so inverting gives RGB(0xBF, 0x7F, 0x3F). XOR with blue flips only the
    // blue byte, giving RGB(0x40, 0x80, 0x3F); COLORREFs can be XORed directly since both sides
    // share one layout.
    const COLORREF screen = RGB(0x40, 0x80, 0xC0);
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    struct Case {
        const char* what;
        UINT flags;
        COLORREF want[5];
    };
    const Case cases[] = {
        {"normal",
         DI_NORMAL,
         {black, RGB(10, 200, 30), screen, RGB(0xBF, 0x7F, 0x3F), screen ^ RGB(0, 0, 255)}},
        {"mask only", DI_MASK, {black, black, white, white, white}},
        {"image only", DI_IMAGE, {black, RGB(10, 200, 30), black, white, RGB(0, 0, 255)}},
    };
    HICON icon = maskCaseIcon();
    ASSERT_NE(icon, nullptr);
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    // The original is destroyed before drawing, so every draw below uses only the copy.
    EXPECT_TRUE(DestroyIcon(icon));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // At its own size and at a size given; on a DIB section and on a device bitmap.
        for (bool ownSize : {false, true}) {
            for (bool device : {false, true}) {
                SCOPED_TRACE(std::string(ownSize ? "own size" : "size given") +
                             (device ? ", device bitmap" : ", DIB section"));
                Canvas canvas(40, 40, screen);
                HDC dc = canvas.dc;
                HDC deviceDc = CreateCompatibleDC(nullptr);
                // An 8x3 32-bit device bitmap. It is seeded from the canvas's top-left corner, so
                // the neighbours at x = 0 and x = 6 start as the screen colour too.
                HBITMAP deviceBitmap = CreateBitmap(8, 3, 1, 32, nullptr);
                HGDIOBJ oldBitmap = SelectObject(deviceDc, deviceBitmap);
                if (device) {
                    dc = deviceDc;
                    BitBlt(dc, 0, 0, 8, 3, canvas.dc, 0, 0, SRCCOPY);
                }
                // Zero width and height mean the icon's own 5x1 size; the other loop gives the
                // same size explicitly.
                int w = ownSize ? 0 : 5, h = ownSize ? 0 : 1;
                EXPECT_TRUE(DrawIconEx(dc, 1, 1, copy, w, h, 0, nullptr, c.flags));
                for (int x = 0; x < 5; ++x)
                    EXPECT_EQ(GetPixel(dc, 1 + x, 1), c.want[x]) << x;
                // The pixels just left and right of the drawn row must keep the screen colour, so
                // drawing may not spill.
                EXPECT_EQ(GetPixel(dc, 0, 1), screen);
                EXPECT_EQ(GetPixel(dc, 6, 1), screen);
                SelectObject(deviceDc, oldBitmap);
                DeleteObject(deviceBitmap);
                DeleteDC(deviceDc);
            }
        }
    }
    DestroyIcon(copy);
}

TEST_F(GdiImageFile, ResourcesAreNotAvailable) {
    // Without LR_LOADFROMFILE and with no module, the name is looked up as a resource, and none is
    // found.
    EXPECT_EQ(LoadImage(nullptr, "IDB_SKIN", IMAGE_BITMAP, 0, 0, 0), nullptr);
}

} // namespace
