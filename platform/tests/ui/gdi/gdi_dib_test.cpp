// DIB sections of every depth and orientation, their direct bits and colour tables, and the
// GetDIBits / SetDIBits / StretchDIBits / SetDIBitsToDevice conversions, checked byte by byte.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/gdi_canvas.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Canvases here start black, as a fresh DIB section does.
constexpr COLORREF kDibBlack = RGB(0, 0, 0);

// Rounds the row's bit count up to a multiple of 32 and returns it in bytes, so every DIB row
// starts on a four-byte boundary. For example, width 5 at 24 bpp is 120 bits, which becomes 160
// bits or 20 bytes (5 bytes of padding would make it 16: (120 + 31) / 32 = 4 words, so 16 bytes).
// Width 5 at 1 bpp needs 5 bits, which rounds up to one word, or 4 bytes.
int strideOf(int width, int bpp) {
    return ((width * bpp + 31) / 32) * 4;
}

// A BITMAPINFO with room for a full colour table.
struct Info {
    // The header comes first and the table directly after it, the same layout as a BITMAPINFO,
    // which is why get() can cast this struct to one.
    BITMAPINFOHEADER header;
    // 256 entries hold the largest table any indexed depth can use, which is 8 bpp.
    RGBQUAD colors[256];

    Info(int width, int height, int bpp) {
        // Zeroing the whole struct leaves biClrUsed, biSizeImage and every table entry at 0 unless
        // a caller sets them.
        std::memset(this, 0, sizeof *this);
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = (WORD)bpp;
        header.biCompression = BI_RGB;
    }
    // The pointer is only valid while this Info is alive, so callers pass it straight into a GDI
    // call.
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// Distinct colour-table entries, so a wrong index shows as a wrong colour.
RGBQUAD tableEntry(int i) {
    // RGBQUAD fields run blue, green, red, reserved. Green is 255 - i, so all 256 entries differ
    // from one another. Values above 255 wrap in the BYTE cast: i = 9 gives blue 66, green 246,
    // red 157.
    return {(BYTE)(i * 7 + 3), (BYTE)(255 - i), (BYTE)(i * 13 + 40), 0};
}
// Puts the entry into COLORREF order (red, green, blue), the form GetPixel reports.
COLORREF tableColour(int i) {
    RGBQUAD q = tableEntry(i);
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// The index or colour at (x, y) of a test picture, for a given depth.
DWORD pictureValue(int x, int y, int bpp) {
    // At indexed depths this returns an index below 2^bpp. At other depths it returns a colour.
    // For example, (4, 2) at 8 bpp gives (148 + 182) % 256 = 74.
    switch (bpp) {
    case 1:
        return (x + y) % 2;
    case 4:
        return (x * 3 + y * 5) % 16;
    case 8:
        return (x * 37 + y * 91) % 256;
    default:
        // RGB keeps only the low byte of each channel, so for x = 6 the red value 303 becomes 47.
        return RGB(x * 50 + 3, y * 60 + 9, (x * y * 17) % 256);
    }
}

// Returns the colour GetPixel should report for (x, y): the table colour at indexed depths, the
// value itself otherwise.
COLORREF pictureColour(int x, int y, int bpp) {
    DWORD v = pictureValue(x, y, bpp);
    return bpp <= 8 ? tableColour((int)v) : (COLORREF)v;
}

// Writes a value into a DIB row buffer the way the format lays it out.
void putPixel(BYTE* row, int x, int bpp, DWORD value) {
    // Bits are packed most-significant first. At 1 bpp, x = 3 is bit 0x10 of byte 0. At 4 bpp,
    // even x uses the high nibble. The sub-byte cases clear only their own bits, so the
    // neighbouring pixels in the same byte survive.
    switch (bpp) {
    case 1:
        row[x / 8] = (BYTE)((row[x / 8] & ~(0x80 >> (x % 8))) | (value << (7 - x % 8)));
        break;
    case 4:
        row[x / 2] =
            (BYTE)(x % 2 ? (row[x / 2] & 0xF0) | value : (row[x / 2] & 0x0F) | (value << 4));
        break;
    case 8:
        row[x] = (BYTE)value;
        break;
    // DIB pixels store blue first, the reverse of the COLORREF channel order.
    case 24:
        row[x * 3] = GetBValue(value);
        row[x * 3 + 1] = GetGValue(value);
        row[x * 3 + 2] = GetRValue(value);
        break;
    case 32:
        row[x * 4] = GetBValue(value);
        row[x * 4 + 1] = GetGValue(value);
        row[x * 4 + 2] = GetRValue(value);
        // The fourth byte of a 32-bit pixel is written as 0 and never used as a colour.
        row[x * 4 + 3] = 0;
        break;
    }
}

// Undoes putPixel. For depths above 8 it returns a COLORREF, so it can be compared directly with
// pictureColour. Any depth other than 1, 4, 8 and 24 is read as 32-bit.
DWORD getPixel(const BYTE* row, int x, int bpp) {
    switch (bpp) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4;
    case 8:
        return row[x];
    case 24:
        return RGB(row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
    default:
        return RGB(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    }
}

// Fills a whole DIB buffer (rows in the order the height's sign gives) with the test picture;
// padding bytes get `padding` so that readers that use them show up.
std::vector<BYTE> pictureBits(int width, int height, int bpp, bool topDown, BYTE padding = 0xEE) {
    // Picture row y goes to memory row y when top-down and to row height - 1 - y when bottom-up.
    int stride = strideOf(width, bpp);
    std::vector<BYTE> bits(stride * height, padding);
    for (int y = 0; y < height; ++y) {
        BYTE* row = &bits[(topDown ? y : height - 1 - y) * stride];
        // Only the bytes that hold pixels are zeroed, which gives the read-modify-write in
        // putPixel a clean start. Width 5 at 1 bpp zeroes 1 byte and leaves 3 bytes of padding.
        std::memset(row, 0, (width * bpp + 7) / 8);
        for (int x = 0; x < width; ++x)
            putPixel(row, x, bpp, pictureValue(x, y, bpp));
    }
    return bits;
}

struct DibCase {
    int bpp;
    bool topDown;
};

// Every depth that putPixel and getPixel handle, each in both orientations. 16 bpp is tested on
// its own below.
const DibCase kDibCases[] = {{1, true},  {1, false}, {4, true},   {4, false}, {8, true},
                             {8, false}, {24, true}, {24, false}, {32, true}, {32, false}};

std::string caseName(const DibCase& c) {
    // Used as the SCOPED_TRACE label, so a failure names its depth and orientation.
    return std::to_string(c.bpp) + (c.topDown ? " bpp top-down" : " bpp bottom-up");
}

// A memory DC with a DIB section selected.
struct DibSurface {
    // A memory DC that owns the section for the lifetime of this object.
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    // Points into the section's own pixel memory, which GDI fills in through CreateDIBSection. It
    // stays valid until the bitmap is deleted.
    BYTE* bits = nullptr;

    DibSurface(int width, int height, int bpp, bool topDown) {
        // A negative biHeight asks for a top-down section.
        Info info(width, topDown ? -height : height, bpp);
        for (int i = 0; i < 256; ++i)
            info.colors[i] = tableEntry(i);
        // Declares a full table for the depth: 2, 16 or 256 entries. Above 8 bpp the count stays 0
        // and the table is not used.
        if (bpp <= 8) info.header.biClrUsed = 1u << bpp;
        dc = CreateCompatibleDC(nullptr);
        // Failure is not checked here. Tests that depend on the section assert that bitmap or bits
        // is non-null.
        bitmap = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~DibSurface() {
        // Putting the original object back first means the section is no longer selected into a DC
        // when DeleteObject runs.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// ---- DIB sections ------------------------------------------------------------------------------

TEST(GdiDib, DibSectionBitsAreLaidOutByDepthStrideAndOrientation) {
    const int w = 5, h = 3;
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(caseName(c));
        DibSurface dib(w, h, c.bpp, c.topDown);
        ASSERT_NE(dib.bitmap, nullptr);
        ASSERT_NE(dib.bits, nullptr);
        std::vector<BYTE> picture = pictureBits(w, h, c.bpp, c.topDown);
        // picture.size() is stride * h, exactly the section's byte size, so the padding bytes get
        // copied as well.
        std::memcpy(dib.bits, picture.data(), picture.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(GetPixel(dib.dc, x, y), pictureColour(x, y, c.bpp)) << x << "," << y;

        DIBSECTION ds = {};
        // GetObject fills in a whole DIBSECTION only for a DIB section, so this size check also
        // confirms the bitmap's kind.
        ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), (int)sizeof ds);
        EXPECT_EQ(ds.dsBm.bmWidth, w);
        EXPECT_EQ(ds.dsBm.bmHeight, h);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
        EXPECT_EQ(ds.dsBm.bmWidthBytes, strideOf(w, c.bpp));
        EXPECT_EQ(ds.dsBm.bmBits, dib.bits);
        EXPECT_EQ(ds.dsBmih.biBitCount, c.bpp);
        EXPECT_EQ(std::abs(ds.dsBmih.biHeight), h);

        BITMAP bm = {};
        ASSERT_EQ(GetObject(dib.bitmap, sizeof bm, &bm), (int)sizeof bm);
        EXPECT_EQ(bm.bmBits, dib.bits);

        // A blit copies the picture as GetPixel sees it.
        Canvas copy(w, h, kDibBlack);
        ASSERT_TRUE(BitBlt(copy.dc, 0, 0, w, h, dib.dc, 0, 0, SRCCOPY));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(copy.pixel(x, y), pictureColour(x, y, c.bpp)) << x << "," << y;

        // Drawing lands in the memory row the orientation gives: row 0 is the top of a top-down
        // section and the bottom of a bottom-up one.
        DWORD value = pictureValue(4, 2, c.bpp);
        // The colour drawn at (2, 1) differs from the one already there at every depth. At 8 bpp,
        // index 74 replaces index 165.
        SetPixelV(dib.dc, 2, 1, pictureColour(4, 2, c.bpp));
        // Row 1 from the top is memory row 1 in a top-down section and memory row h - 2 in a
        // bottom-up one.
        const BYTE* row = dib.bits + (c.topDown ? 1 : h - 2) * strideOf(w, c.bpp);
        EXPECT_EQ(getPixel(row, 2, c.bpp), value);
    }
}

TEST(GdiDib, SixteenBitSectionsHoldFiveBitsAChannelUnlessBitFieldsSayOtherwise) {
    for (bool topDown : {true, false}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        const int w = 9, h = 3;
        DibSurface dib(w, h, 16, topDown);
        ASSERT_NE(dib.bits, nullptr);
        DIBSECTION ds = {};
        ASSERT_EQ(GetObject(dib.bitmap, sizeof ds, &ds), (int)sizeof ds);
        // Width 9 at 16 bpp is 18 bytes of pixels, rounded up to a 20-byte stride.
        EXPECT_EQ(ds.dsBm.bmWidthBytes, strideOf(w, 16));
        // In 5-5-5 layout, the top five of the low fifteen bits are red. With all of them set,
        // GetPixel reports red as 255.
        uint16_t red = 0x7C00; // 5-5-5
        // Byte offset 10 is pixel 5 of memory row 0.
        std::memcpy(dib.bits + 2 * 5, &red, 2);
        // Memory row 0 is the top of a top-down section and the bottom (y = h - 1) of a bottom-up
        // one.
        int top = topDown ? 0 : h - 1;
        EXPECT_EQ(GetPixel(dib.dc, 5, top), RGB(255, 0, 0));
        // The neighbouring pixel was never written and keeps the section's initial black.
        EXPECT_EQ(GetPixel(dib.dc, 4, top), kDibBlack);
    }
    // BI_BITFIELDS with 5-6-5 masks.
    struct {
        BITMAPINFOHEADER header;
        // With BI_BITFIELDS, the three DWORD masks (red, green, blue) follow the header directly,
        // in place of a colour table.
        DWORD masks[3];
    } info{};
    // Borrows Info's header setup for a 2x1 top-down 16-bit image, then changes only its
    // compression.
    info.header = Info(2, -1, 16).header;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800;
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    uint16_t* px = static_cast<uint16_t*>(bits);
    // All six green bits set, so GetPixel should read full green.
    px[0] = 0x07E0;
    // All red and all blue bits set, so GetPixel should read magenta.
    px[1] = 0xF81F;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(GdiDib, DrawingIsVisibleInTheBitsAtOnceAndLeavesThePaddingAlone) {
    const int w = 5, h = 3;
    for (const DibCase& c : kDibCases) {
        // Only true-colour depths run, because getPixel at those depths returns a colour that can
        // be compared with what was drawn.
        if (c.bpp < 24) continue;
        SCOPED_TRACE(caseName(c));
        DibSurface dib(w, h, c.bpp, c.topDown);
        int stride = strideOf(w, c.bpp);
        // Every byte, padding included, starts at 0xEE so that any write into the padding shows.
        std::memset(dib.bits, 0xEE, stride * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                SetPixelV(dib.dc, x, y, pictureColour(x, y, c.bpp));
        for (int y = 0; y < h; ++y) {
            const BYTE* row = dib.bits + (c.topDown ? y : h - 1 - y) * stride;
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(getPixel(row, x, c.bpp), pictureColour(x, y, c.bpp)) << x << "," << y;
            // Padding begins after w * bpp / 8 bytes: byte 15 of 16 at 24 bpp. At 32 bpp the
            // 20-byte row has no padding and the loop does not run.
            for (int i = w * c.bpp / 8; i < stride; ++i)
                EXPECT_EQ(row[i], 0xEE) << "pad " << i;
        }
        // A filled rectangle shows up in the bits without any flush.
        HBRUSH brush = CreateSolidBrush(RGB(9, 8, 7));
        RECT r = {1, 1, 3, 2};
        FillRect(dib.dc, &r, brush);
        DeleteObject(brush);
        const BYTE* row = dib.bits + (c.topDown ? 1 : h - 2) * stride;
        // The bits are read straight after FillRect, with no GdiFlush in between.
        EXPECT_EQ(getPixel(row, 2, c.bpp), RGB(9, 8, 7));
    }
}

TEST(GdiDib, IndexedDibSectionsMapDrawnColoursToTheirTable) {
    // Drawing an exact table colour stores that index.
    for (int bpp : {1, 4, 8}) {
        SCOPED_TRACE(bpp);
        DibSurface dib(8, 1, bpp, true);
        // The highest index: 1, 15 or 255. Its table colour is unique, so an exact match can only
        // store that index.
        int last = (1 << bpp) - 1;
        SetPixelV(dib.dc, 3, 0, tableColour(last));
        // With height 1, memory row 0 is the only row.
        EXPECT_EQ(getPixel(dib.bits, 3, bpp), (DWORD)last);
        EXPECT_EQ(GetPixel(dib.dc, 3, 0), tableColour(last));
    }
}

TEST(GdiDib, ColourTableOfASelectedDibSectionCanBeReadAndChanged) {
    DibSurface dib(4, 1, 8, true);
    RGBQUAD got[4] = {};
    // Asks for entries 2 to 5 and expects the count actually copied.
    EXPECT_EQ(GetDIBColorTable(dib.dc, 2, 4, got), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].rgbRed, tableEntry(i + 2).rgbRed);
        EXPECT_EQ(got[i].rgbBlue, tableEntry(i + 2).rgbBlue);
    }
    // Pixel 1 now uses entry 5, so changing that entry must change the pixel's colour with no
    // other write.
    dib.bits[1] = 5;
    // RGBQUAD order is blue, green, red, so {10, 20, 30} reads back as RGB(30, 20, 10).
    RGBQUAD replacement = {10, 20, 30, 0};
    EXPECT_EQ(SetDIBColorTable(dib.dc, 5, 1, &replacement), 1u);
    EXPECT_EQ(GetPixel(dib.dc, 1, 0), RGB(30, 20, 10));
    // A colour that is in no entry takes the nearest one.
    COLORREF nine = tableColour(9);
    // Entry 9 is RGB(157, 246, 66). Shifting it by +2, -1 and +1 gives a colour that is in no
    // entry, and every channel stays within 0..255.
    COLORREF near = RGB(GetRValue(nine) + 2, GetGValue(nine) - 1, GetBValue(nine) + 1);
    // SetPixel returns the colour it actually stored. Here that is the nearest table colour, not
    // the one asked for.
    EXPECT_EQ(SetPixel(dib.dc, 0, 0, near), nine);
    EXPECT_EQ(dib.bits[0], 9);
    // Entries past the end of the table are not there to read or write.
    DibSurface mono(4, 1, 1, true);
    RGBQUAD many[4] = {};
    // A 1-bpp table has two entries, so only 2 of the 4 requested come back.
    EXPECT_EQ(GetDIBColorTable(mono.dc, 0, 4, many), 2u);
    // Index 2 is past the end of a 1-bpp table, so nothing is written.
    EXPECT_EQ(SetDIBColorTable(mono.dc, 2, 1, &replacement), 0u);
}

TEST(GdiDib, MalformedDibSectionRequestsFail) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD bpp;
        DWORD size;
        DWORD compression;
    };
    // A 2^20 square at 32 bpp would need 2^42 bytes, and 100000 square would need 4e10 bytes. The
    // header size 12 - 1 is below every header size GDI accepts.
    const Case cases[] = {
        {"7 bits per pixel", 4, 4, 7, sizeof(BITMAPINFOHEADER), BI_RGB},
        {"zero width", 0, 4, 24, sizeof(BITMAPINFOHEADER), BI_RGB},
        {"compressed", 4, 4, 8, sizeof(BITMAPINFOHEADER), BI_RLE8},
        {"a million pixels square", 1 << 20, 1 << 20, 32, sizeof(BITMAPINFOHEADER), BI_RGB},
        {"negative width", -4, 4, 32, sizeof(BITMAPINFOHEADER), BI_RGB},
        {"header size too small", 4, 4, 32, 12 - 1, BI_RGB},
        {"unknown compression", 4, 4, 32, sizeof(BITMAPINFOHEADER), 77},
        {"larger than memory", 100000, 100000, 32, sizeof(BITMAPINFOHEADER), BI_RGB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Info info(c.width, c.height, c.bpp);
        info.header.biSize = c.size;
        info.header.biCompression = c.compression;
        // bits starts non-null so the test can see that a failed CreateDIBSection sets it to null.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP bitmap = CreateDIBSection(nullptr, info.get(), DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(bitmap, nullptr);
        EXPECT_EQ(bits, nullptr);
        // Deletes the bitmap only if a case unexpectedly succeeded, so a failing expectation does
        // not also leak a bitmap.
        if (bitmap) DeleteObject(bitmap);
    }
}

TEST(GdiDib, IndexesPastAShortColourTableDrawWithoutHarm) {
    // A table of four colours, pixels that point far past it.
    Info info(4, -1, 8);
    // The table has four entries, so the pixel values 200 and 255 below point past its end.
    info.header.biClrUsed = 4;
    for (int i = 0; i < 4; ++i)
        info.colors[i] = tableEntry(i);
    BYTE* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, info.get(), DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    const BYTE pixels[4] = {3, 200, 255, 1};
    std::memcpy(bits, pixels, 4);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 0), tableColour(3));
    EXPECT_EQ(GetPixel(dc, 3, 0), tableColour(1));
    // The result is not checked. Only the read of an out-of-table index has to return.
    GetPixel(dc, 1, 0);
    Canvas canvas(4, 1, kDibBlack);
    EXPECT_TRUE(BitBlt(canvas.dc, 0, 0, 4, 1, dc, 0, 0, SRCCOPY));
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), tableColour(3));
    // The same through StretchDIBits straight from memory.
    EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 1, 0, 0, 4, 1, pixels, info.get(), DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(GetPixel(canvas.dc, 3, 0), tableColour(1));
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
}

TEST(GdiDib, HeadersThatLieAboutTheirTableAreNotReadPastItsEnd) {
    // A colour count far beyond what a depth can index, in a header that holds exactly that
    // depth's full table: at most the full table may be read.
    for (int bpp : {1, 4, 8}) {
        SCOPED_TRACE(bpp);
        // The buffer holds exactly a full table for the depth and no more, while biClrUsed claims
        // 100000 entries.
        size_t size = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * (1u << bpp);
        std::vector<BYTE> buffer(size);
        BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
        // The fields in order are size, width 4, height 1 (bottom-up), planes, depth, compression,
        // image size, the two resolutions, biClrUsed 100000 and biClrImportant.
        info->bmiHeader = {
            sizeof(BITMAPINFOHEADER), 4, 1, 1, (WORD)bpp, BI_RGB, 0, 0, 0, 100000, 0};
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (dib) DeleteObject(dib);
        // One DWORD covers a 4-pixel row at every depth tried, because each such row is at most 4
        // bytes.
        DWORD pixels = 0;
        Canvas canvas(4, 1, kDibBlack);
        // The return values are discarded. The test passes as long as these calls return.
        StretchDIBits(canvas.dc, 0, 0, 4, 1, 0, 0, 4, 1, &pixels, info, DIB_RGB_COLORS, SRCCOPY);
        SetDIBitsToDevice(canvas.dc, 0, 0, 4, 1, 0, 0, 0, 1, &pixels, info, DIB_RGB_COLORS);
    }
}

// ---- GetDIBits and SetDIBits -------------------------------------------------------------------

TEST(GdiDib, SetDIBitsThenGetDIBitsRoundTripsEveryDepthAndOrientation) {
    const int w = 7, h = 3;
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(caseName(c));
        Canvas canvas(w, h, kDibBlack);
        // The table is only read at indexed depths, and it matches the one pictureColour assumes.
        Info in(w, c.topDown ? -h : h, c.bpp);
        for (int i = 0; i < 256; ++i)
            in.colors[i] = tableEntry(i);
        std::vector<BYTE> picture = pictureBits(w, h, c.bpp, c.topDown);
        // SetDIBits may not write into a bitmap selected into a DC, so use a free one.
        SelectObject(canvas.dc, canvas.old);
        EXPECT_EQ(
            SetDIBits(canvas.dc, canvas.bitmap, 0, h, picture.data(), in.get(), DIB_RGB_COLORS), h);
        SelectObject(canvas.dc, canvas.bitmap);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(GetPixel(canvas.dc, x, y), pictureColour(x, y, c.bpp)) << x << "," << y;
        // Reading back at an indexed depth builds a table of its own, so compare true colour only.
        if (c.bpp <= 8) continue;
        SelectObject(canvas.dc, canvas.old);
        // Reading back with the same depth and orientation makes memory row y of back match memory
        // row y of picture, so the loop below can compare rows directly.
        Info out(w, c.topDown ? -h : h, c.bpp);
        // back is prefilled with 0xEE, so any pixel GetDIBits fails to write shows up as a
        // mismatch.
        std::vector<BYTE> back(strideOf(w, c.bpp) * h, 0xEE);
        EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, h, back.data(), out.get(), DIB_RGB_COLORS),
                  h);
        SelectObject(canvas.dc, canvas.bitmap);
        int stride = strideOf(w, c.bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                EXPECT_EQ(getPixel(&back[y * stride], x, c.bpp),
                          getPixel(&picture[y * stride], x, c.bpp))
                    << x << "," << y;
    }
}

TEST(GdiDib, GetDIBitsOfAnIndexedDibSectionAtItsOwnDepthGivesItsIndexesAndTable) {
    const int w = 5, h = 3;
    for (const DibCase& c : kDibCases) {
        if (c.bpp > 8) continue;
        SCOPED_TRACE(caseName(c));
        DibSurface dib(w, h, c.bpp, c.topDown);
        // Padding 0 here. Only the pixel bytes are compared.
        std::vector<BYTE> picture = pictureBits(w, h, c.bpp, c.topDown, 0);
        std::memcpy(dib.bits, picture.data(), picture.size());
        // The section is deselected before GetDIBits reads it, and then reselected.
        SelectObject(dib.dc, dib.old);
        Info out(w, c.topDown ? -h : h, c.bpp);
        std::vector<BYTE> back(picture.size(), 0xEE);
        EXPECT_EQ(GetDIBits(dib.dc, dib.bitmap, 0, h, back.data(), out.get(), DIB_RGB_COLORS), h);
        SelectObject(dib.dc, dib.bitmap);
        int s = strideOf(w, c.bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(getPixel(&back[y * s], x, c.bpp), getPixel(&picture[y * s], x, c.bpp))
                    << x << "," << y;
        // GetDIBits at the section's own depth fills out.colors with the section's table: all
        // 2^bpp entries, checked channel by channel.
        for (int i = 0; i < (1 << c.bpp); ++i) {
            ASSERT_EQ(out.colors[i].rgbRed, tableEntry(i).rgbRed) << i;
            ASSERT_EQ(out.colors[i].rgbGreen, tableEntry(i).rgbGreen) << i;
            ASSERT_EQ(out.colors[i].rgbBlue, tableEntry(i).rgbBlue) << i;
        }
    }
}

TEST(GdiDib, ColourDeviceBitmapsTakeAndGiveTheirBitsWhole) {
    // A 32-bit CreateBitmap: rows of four-byte pixels, blue first.
    const DWORD pixels[6] = {0x00102030, 0x00405060, 0x00708090,
                             0x00A0B0C0, 0x00D0E0F0, 0x00010203};
    // 3 pixels of 4 bytes give a 12-byte row, with no padding needed. Row 1 starts at pixel 3.
    HBITMAP bitmap = CreateBitmap(3, 2, 1, 32, pixels);
    ASSERT_NE(bitmap, nullptr);
    BITMAP bm = {};
    GetObject(bitmap, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    EXPECT_EQ(bm.bmWidthBytes, 12);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The little-endian DWORD 0x00102030 is stored as the bytes 30 20 10 00, meaning blue 0x30,
    // green 0x20, red 0x10.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0x10, 0x20, 0x30));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(0xA0, 0xB0, 0xC0));
    SelectObject(dc, old);
    DWORD back[6] = {};
    EXPECT_EQ(GetBitmapBits(bitmap, sizeof back, back), (LONG)sizeof back);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(back[i] & 0xFFFFFF, pixels[i]) << i;
    // A short buffer gets only what fits.
    DWORD part[2] = {0, 0xDEADBEEF};
    // Only 4 bytes are asked for, so part[1] must keep its starting value.
    EXPECT_EQ(GetBitmapBits(bitmap, 4, part), 4);
    EXPECT_EQ(part[1], 0xDEADBEEFu);
    const DWORD other[6] = {0x00FFFFFF, 0, 0, 0, 0, 0x00123456};
    EXPECT_EQ(SetBitmapBits(bitmap, sizeof other, other), (LONG)sizeof other);
    SelectObject(dc, bitmap);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    // other[5] is the last pixel, which is (2, 1).
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(0x12, 0x34, 0x56));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiDib, DeviceBitmapsConvertBetweenDibFormatsBothWays) {
    // A screen-compatible bitmap written from 24-bit bottom-up rows, read back as 32-bit top-down.
    const int w = 7, h = 3;
    HDC screen = GetDC(nullptr);
    // The bitmap takes the screen's format. SetDIBits and GetDIBits convert to and from the DIB
    // formats given.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    ReleaseDC(nullptr, screen);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    Info in(w, h, 24);
    std::vector<BYTE> picture = pictureBits(w, h, 24, false);
    EXPECT_EQ(SetDIBits(dc, bitmap, 0, h, picture.data(), in.get(), DIB_RGB_COLORS), h);
    Info out(w, -h, 32);
    // The 32-bit stride is w * 4 bytes, so pixel (x, y) of the top-down result is element y * w +
    // x.
    std::vector<DWORD> back(w * h, 0xEEEEEEEE);
    EXPECT_EQ(GetDIBits(dc, bitmap, 0, h, back.data(), out.get(), DIB_RGB_COLORS), h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            DWORD p = back[y * w + x];
            // A 32-bit DIB pixel read as a DWORD holds red in bits 16-23 and blue in bits 0-7.
            EXPECT_EQ(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF), pictureColour(x, y, 24))
                << x << "," << y;
        }
    DeleteDC(dc);
    DeleteObject(bitmap);
}

TEST(GdiDib, GetDIBitsOfAMonochromeBitmapGivesABlackAndWhiteTable) {
    // Monochrome device-bitmap rows are padded to two bytes. 0xA0 sets pixels 0 and 2 of row 0,
    // and 0x50 sets pixels 1 and 3 of row 1.
    const BYTE rows[] = {0xA0, 0, 0x50, 0};
    HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
    HDC dc = CreateCompatibleDC(nullptr);
    Info info(4, -2, 1);
    // The table starts as junk so the test can see GetDIBits replace it with black and white.
    info.colors[0] = {1, 2, 3, 4};
    info.colors[1] = {5, 6, 7, 8};
    DWORD bits[2] = {0xFFFFFFFF, 0xFFFFFFFF};
    // A 4-pixel 1-bpp DIB row rounds up to 4 bytes, so each DWORD holds one row. The negative
    // height makes bits[0] the top row.
    EXPECT_EQ(GetDIBits(dc, mono, 0, 2, bits, info.get(), DIB_RGB_COLORS), 2);
    EXPECT_EQ(info.colors[0].rgbRed, 0);
    EXPECT_EQ(info.colors[0].rgbGreen, 0);
    EXPECT_EQ(info.colors[0].rgbBlue, 0);
    EXPECT_EQ(info.colors[1].rgbRed, 255);
    EXPECT_EQ(info.colors[1].rgbGreen, 255);
    EXPECT_EQ(info.colors[1].rgbBlue, 255);
    // The first byte in memory is the DWORD's low byte, and its high nibble holds pixels 0 to 3.
    EXPECT_EQ(bits[0] & 0xF0, 0xA0u);
    EXPECT_EQ(bits[1] & 0xF0, 0x50u);
    DeleteDC(dc);
    DeleteObject(mono);
}

TEST(GdiDib, GetDIBitsWithoutABufferFillsInTheHeader) {
    Canvas canvas(6, 3, kDibBlack);
    SelectObject(canvas.dc, canvas.old);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With a null buffer and biBitCount 0, GetDIBits fills in the header instead of copying
    // pixels.
    EXPECT_NE(GetDIBits(canvas.dc, canvas.bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(info.bmiHeader.biWidth, 6);
    EXPECT_EQ(std::abs(info.bmiHeader.biHeight), 3);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);
    // 6 pixels * 4 bytes * 3 rows = 72 bytes.
    EXPECT_EQ(info.bmiHeader.biSizeImage, (DWORD)(6 * 4 * 3));
    SelectObject(canvas.dc, canvas.bitmap);
}

TEST(GdiDib, PartialScanRangesCountFromTheBottomOfABottomUpBuffer) {
    const int w = 2, h = 4;
    Canvas canvas(w, h, kDibBlack);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            SetPixelV(canvas.dc, x, y, RGB(10 * y, 10 * x, 1));
    SelectObject(canvas.dc, canvas.old);
    // Scan lines 1 and 2 of a bottom-up picture are rows 2 and 1 from the top.
    Info out(w, h, 32);
    DWORD lines[2 * 2] = {};
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 1, 2, lines, out.get(), DIB_RGB_COLORS), 2);
    // Scan 1 is row 2, whose first pixel is RGB(20, 0, 1). As a DWORD that is 0x140001: red 20 in
    // bits 16-23, blue 1 in bits 0-7.
    EXPECT_EQ(lines[0] & 0xFFFFFF, 0x140000u | 1); // row 2: red 20, green 0, blue 1
    EXPECT_EQ(lines[2] & 0xFFFFFF, 0x0A0000u | 1); // row 1
    // Writing one scan line (scan 0: the bottom row) leaves the others alone.
    Info in(w, h, 32);
    DWORD one[2] = {0x00FF0000, 0x0000FF00};
    // Scan 0 of a bottom-up DIB is the bottom row, y = 3. 0x00FF0000 is pure red in this layout.
    EXPECT_EQ(SetDIBits(canvas.dc, canvas.bitmap, 0, 1, one, in.get(), DIB_RGB_COLORS), 1);
    SelectObject(canvas.dc, canvas.bitmap);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 3), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(canvas.dc, 1, 3), RGB(0, 255, 0));
    // Row 2 keeps the value SetPixelV gave it.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 2), RGB(20, 0, 1));
}

TEST(GdiDib, TwentyFourBitRowsArePaddedToFourBytes) {
    // Three pixels take nine bytes; a row is twelve, and the rows do not run together.
    Canvas canvas(3, 2, kDibBlack);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            SetPixelV(canvas.dc, x, y, RGB(x + 1, y + 1, 200));
    SelectObject(canvas.dc, canvas.old);
    // Top-down, so bytes 0-11 hold row 0 and bytes 12-23 hold row 1. Bytes 9-11 and 21-23 are
    // padding.
    Info out(3, -2, 24);
    BYTE bits[24];
    std::memset(bits, 0xEE, sizeof bits);
    EXPECT_EQ(GetDIBits(canvas.dc, canvas.bitmap, 0, 2, bits, out.get(), DIB_RGB_COLORS), 2);
    SelectObject(canvas.dc, canvas.bitmap);
    // Pixel (x, y) was drawn as RGB(x + 1, y + 1, 200), so it is stored as blue 200, green y + 1,
    // red x + 1.
    EXPECT_EQ(bits[0], 200);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[8], 3);
    EXPECT_EQ(bits[12], 200);
    EXPECT_EQ(bits[13], 2);
    EXPECT_EQ(bits[14], 1);
    // Byte 20 is the red byte of pixel 2 in row 1: 12 + 2 * 3 + 2.
    EXPECT_EQ(bits[20], 3);
}

// ---- Drawing DIBs onto a device ----------------------------------------------------------------

TEST(GdiDib, StretchDIBitsDrawsAnyDepthScaledAndWithARop) {
    const int w = 4, h = 2;
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(caseName(c));
        Info info(w, c.topDown ? -h : h, c.bpp);
        for (int i = 0; i < 256; ++i)
            info.colors[i] = tableEntry(i);
        std::vector<BYTE> picture = pictureBits(w, h, c.bpp, c.topDown);
        // The canvas is twice the picture's size both ways, so destination (x, y) takes picture
        // pixel (x / 2, y / 2).
        Canvas canvas(8, 4, kDibBlack);
        EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 8, 4, 0, 0, w, h, picture.data(), info.get(),
                                DIB_RGB_COLORS, SRCCOPY),
                  h);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(GetPixel(canvas.dc, x, y), pictureColour(x / 2, y / 2, c.bpp))
                    << x << "," << y;
    }
    // With a raster operation the picture combines with what is there.
    Info info(1, 1, 32);
    // In a 32-bit DIB this is F0 in each of red, green and blue.
    DWORD pixel = 0x00F0F0F0;
    Canvas canvas(1, 1, kDibBlack);
    SetPixelV(canvas.dc, 0, 0, RGB(0x0F, 0xFF, 0x00));
    StretchDIBits(canvas.dc, 0, 0, 1, 1, 0, 0, 1, 1, &pixel, info.get(), DIB_RGB_COLORS, SRCINVERT);
    // XOR with what is there: red 0x0F ^ 0xF0 = 0xFF, green 0xFF ^ 0xF0 = 0x0F, blue 0x00 ^ 0xF0 =
    // 0xF0.
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), RGB(0xFF, 0x0F, 0xF0));
    // The source rectangle of a bottom-up picture is measured from its lower-left corner.
    Info bottomUp(w, h, 32);
    std::vector<BYTE> picture = pictureBits(w, h, 32, false);
    // Source (1, 0) of size 1x1 counts from the lower-left, so it picks column 1 of picture row h
    // - 1.
    EXPECT_NE(StretchDIBits(canvas.dc, 0, 0, 1, 1, 1, 0, 1, 1, picture.data(), bottomUp.get(),
                            DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(GetPixel(canvas.dc, 0, 0), pictureColour(1, h - 1, 32));
}

TEST(GdiDib, SetDIBitsToDeviceCopiesPixelsOneToOneAtAnOffset) {
    const int w = 5, h = 3;
    for (const DibCase& c : kDibCases) {
        SCOPED_TRACE(caseName(c));
        Info info(w, c.topDown ? -h : h, c.bpp);
        for (int i = 0; i < 256; ++i)
            info.colors[i] = tableEntry(i);
        std::vector<BYTE> picture = pictureBits(w, h, c.bpp, c.topDown);
        Canvas canvas(8, 5, kDibBlack);
        // Draws from scan 0 for h lines to destination (2, 1). The return value is the number of
        // lines drawn.
        EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 2, 1, w, h, 0, 0, 0, h, picture.data(), info.get(),
                                    DIB_RGB_COLORS),
                  h);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 8; ++x) {
                bool inside = x >= 2 && x < 2 + w && y >= 1 && y < 1 + h;
                // Outside the w by h block, the canvas must keep its starting black.
                COLORREF want = inside ? pictureColour(x - 2, y - 1, c.bpp) : RGB(0, 0, 0);
                EXPECT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
            }
    }
}

TEST(GdiDib, SetDIBitsToDeviceTakesASourceRectangleFromTheLowerLeftCorner) {
    // In a bottom-up DIB the source origin is its lower-left corner, rows counting upwards.
    const int w = 5, h = 3;
    Info info(w, h, 32);
    std::vector<BYTE> picture = pictureBits(w, h, 32, false);
    struct Case {
        int xSrc, ySrc;
        int firstRow; // top row of the picture that lands on the top destination row
    };
    // The picture is bottom-up with h = 3 and the destination is 2 rows high. With ySrc 0 the
    // source rectangle's lower edge is picture row 2, so it covers rows 1..2 and firstRow is 1.
    // With ySrc 1 it covers rows 0..1, so firstRow is 0.
    for (Case c : {Case{1, 0, 1}, Case{1, 1, 0}, Case{3, 0, 1}}) {
        SCOPED_TRACE(c.ySrc);
        Canvas canvas(4, 4, kDibBlack);
        EXPECT_NE(SetDIBitsToDevice(canvas.dc, 1, 1, 2, 2, c.xSrc, c.ySrc, 0, h, picture.data(),
                                    info.get(), DIB_RGB_COLORS),
                  0);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                bool in = x >= 1 && x < 3 && y >= 1 && y < 3;
                COLORREF want =
                    in ? pictureColour(c.xSrc + x - 1, c.firstRow + y - 1, 32) : RGB(0, 0, 0);
                EXPECT_EQ(GetPixel(canvas.dc, x, y), want) << x << "," << y;
            }
    }
}

TEST(GdiDib, SetDIBitsToDeviceDrawsABottomUpPictureInBands) {
    // The buffer of each call holds only scan lines start..start+count-1, counted from the bottom.
    const int w = 5, h = 3;
    Info info(w, h, 32);
    std::vector<BYTE> picture = pictureBits(w, h, 32, false);
    const int stride = strideOf(w, 32);
    Canvas canvas(w, h, kDibBlack);
    // The first band is scan 0 only. In a bottom-up buffer that is memory row 0, which holds
    // picture row 2.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, w, h, 0, 0, 0, 1, picture.data(), info.get(),
                                DIB_RGB_COLORS),
              1);
    // The second band is scans 1 and 2, passed as a buffer starting one stride in. Those scans are
    // picture rows 1 and 0.
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, w, h, 0, 0, 1, 2, picture.data() + stride,
                                info.get(), DIB_RGB_COLORS),
              2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(canvas.dc, x, y), pictureColour(x, y, 32)) << x << "," << y;
}

TEST(GdiDib, CompatibleBitmapsOfAColourDcAreColour) {
    Canvas canvas(2, 2, kDibBlack);
    // Made against the canvas DC, which has the canvas's bitmap selected. The test expects a
    // colour format of at least 24 bits.
    HBITMAP compatible = CreateCompatibleBitmap(canvas.dc, 3, 2);
    BITMAP bm = {};
    ASSERT_EQ(GetObject(compatible, sizeof bm, &bm), (int)sizeof bm);
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_GE(bm.bmBitsPixel, 24);
    HDC dc = CreateCompatibleDC(canvas.dc);
    HGDIOBJ old = SelectObject(dc, compatible);
    SetPixelV(dc, 2, 1, RGB(12, 34, 56));
    EXPECT_EQ(GetPixel(dc, 2, 1), RGB(12, 34, 56));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(compatible);
}

// ---- Device bitmaps ----------------------------------------------------------------------------

TEST(GdiDib, GetDIBitsReportsTheHeaderThenCopiesBottomUpRows) {
    HDC dc = CreateCompatibleDC(nullptr);
    // Passing null for the bits leaves the initial contents unchecked. Only the two pixels set
    // below are read back.
    HBITMAP b = CreateBitmap(3, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    SetPixel(dc, 0, 0, RGB(1, 2, 3)); // top row
    SetPixel(dc, 2, 1, RGB(4, 5, 6)); // bottom row
    SelectObject(dc, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A zero line count with a null buffer only fills in the header. biHeight comes back positive,
    // which is bottom-up.
    ASSERT_TRUE(GetDIBits(dc, b, 0, 0, nullptr, &info, DIB_RGB_COLORS));
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

    // The same header is reused but 24-bit is requested. Three 3-byte pixels pad out to a 12-byte
    // row, which is why rows has 12 columns.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    uint8_t rows[2][12] = {};
    EXPECT_EQ(GetDIBits(dc, b, 0, 2, rows, &info, DIB_RGB_COLORS), 2);
    // First stored row is the bottom one; pixels are blue, green, red.
    EXPECT_EQ(rows[0][6], 6);
    EXPECT_EQ(rows[0][7], 5);
    EXPECT_EQ(rows[0][8], 4);
    EXPECT_EQ(rows[1][0], 3);
    EXPECT_EQ(rows[1][2], 1);
    DeleteDC(dc);
    DeleteObject(b);
}

TEST(GdiDib, DeviceBitmapBitsUseSixteenBitAlignedRows) {
    const BYTE rows[4] = {0xA0, 0x00, 0x50, 0x00}; // 3x2 monochrome, rows padded to 2 bytes
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    // 3 bits pad out to one 16-bit word per row, so the size is 2 rows * 2 bytes. A null buffer
    // with size 0 returns that size.
    EXPECT_EQ(GetBitmapBits(mono, 0, nullptr), 4);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof(back), back), 4);
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[2], 0x50);
    // 0x40 sets only pixel 1 of row 0, and 0x80 sets only pixel 0 of row 1, so the pixels change
    // places compared with the original rows.
    const BYTE flipped[4] = {0x40, 0x00, 0x80, 0x00};
    EXPECT_EQ(SetBitmapBits(mono, sizeof(flipped), flipped), 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    // In this monochrome bitmap, a set bit reads as white and a clear bit as black.
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mono);
}

} // namespace
