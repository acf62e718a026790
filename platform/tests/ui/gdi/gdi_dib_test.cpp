// DIB sections of every depth and the calls that move DIB pixels.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Info {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// Index 0 black, 1 red, 2 green, 3 blue, the rest grey.
Info describe(int width, int height, int bpp) {
    Info info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bpp);
    info.header.biCompression = BI_RGB;
    const RGBQUAD table[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}};
    for (int i = 0; i < 256; ++i) {
        info.colors[i] = i < 4 ? table[i] : RGBQUAD{128, 128, 128, 0};
    }
    if (bpp == 1) {
        info.colors[1] = RGBQUAD{255, 255, 255, 0};
    }
    return info;
}

// Writes the pixel value for "red" (green for 1 bit: white) at (x, row) of a DIB in memory.
void poke(uint8_t* bits, int stride, int bpp, int x, int row) {
    uint8_t* line = bits + row * stride;
    switch (bpp) {
    case 1:
        line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        break;
    case 4:
        line[x / 2] =
            static_cast<uint8_t>((x & 1) ? (line[x / 2] & 0xF0) | 1 : (line[x / 2] & 0x0F) | 0x10);
        break;
    case 8:
        line[x] = 1;
        break;
    case 16: {
        uint16_t v = 0x7C00; // 5-5-5 red
        std::memcpy(line + 2 * x, &v, 2);
        break;
    }
    case 24:
        line[3 * x + 2] = 255;
        break;
    case 32:
        line[4 * x + 2] = 255;
        break;
    }
}

struct DepthCase {
    int bpp;
    bool topDown;
};

const DepthCase kDepths[] = {{1, false},  {1, true},  {4, false},  {4, true},
                             {8, false},  {8, true},  {16, false}, {16, true},
                             {24, false}, {24, true}, {32, false}, {32, true}};

TEST(GdiDib, WritesThroughTheBitsPointerAreSeenByGetPixelAndBitBlt) {
    for (const DepthCase& c : kDepths) {
        SCOPED_TRACE(testing::Message()
                     << c.bpp << " bpp, " << (c.topDown ? "top-down" : "bottom-up"));
        const int w = 9;
        const int h = 3;
        Info info = describe(w, c.topDown ? -h : h, c.bpp);
        void* bits = nullptr;
        HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(dib, nullptr);
        ASSERT_NE(bits, nullptr);
        DIBSECTION ds{};
        ASSERT_EQ(GetObject(dib, sizeof(ds), &ds), static_cast<int>(sizeof(ds)));
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
        const int stride = ds.dsBm.bmWidthBytes;
        EXPECT_EQ(stride % 4, 0);

        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, dib);
        // Row 0 in memory is the top row of a top-down DIB and the bottom row of a bottom-up one.
        poke(static_cast<uint8_t*>(bits), stride, c.bpp, 5, 0);
        const int screenRow = c.topDown ? 0 : h - 1;
        const COLORREF expected = c.bpp == 1 ? RGB(255, 255, 255) : RGB(255, 0, 0);
        EXPECT_EQ(GetPixel(dc, 5, screenRow), expected);
        EXPECT_EQ(GetPixel(dc, 4, screenRow), RGB(0, 0, 0));

        BITMAPINFO out{};
        out.bmiHeader = describe(w, -h, 32).header;
        void* outBits = nullptr;
        HBITMAP target = CreateDIBSection(nullptr, &out, DIB_RGB_COLORS, &outBits, nullptr, 0);
        HDC tdc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldTarget = SelectObject(tdc, target);
        ASSERT_TRUE(BitBlt(tdc, 0, 0, w, h, dc, 0, 0, SRCCOPY));
        const uint32_t* px = static_cast<const uint32_t*>(outBits);
        EXPECT_EQ(px[screenRow * w + 5] & 0xFFFFFF, c.bpp == 1 ? 0xFFFFFFu : 0xFF0000u);

        // And the other way: SetPixel lands in the right memory row.
        SetPixel(dc, 2, 1, expected);
        const int memoryRow = c.topDown ? 1 : h - 2;
        std::vector<uint8_t> probe(static_cast<size_t>(stride * h), 0);
        poke(probe.data(), stride, c.bpp, 2, memoryRow);
        const uint8_t* mem = static_cast<const uint8_t*>(bits);
        int bytesPerPixel = std::max(1, c.bpp / 8);
        int at = c.bpp >= 8 ? 2 * bytesPerPixel : (c.bpp == 4 ? 1 : 0);
        EXPECT_EQ(mem[memoryRow * stride + at] & probe[memoryRow * stride + at],
                  probe[memoryRow * stride + at]);

        SelectObject(tdc, oldTarget);
        DeleteDC(tdc);
        DeleteObject(target);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(dib);
    }
}

TEST(GdiDib, BitFieldsDescribeSixteenBitPixels) {
    struct {
        BITMAPINFOHEADER header;
        DWORD masks[3];
    } info{};
    info.header = describe(2, -1, 16).header;
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = 0xF800; // 5-6-5
    info.masks[1] = 0x07E0;
    info.masks[2] = 0x001F;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    uint16_t* px = static_cast<uint16_t*>(bits);
    px[0] = 0x07E0;
    px[1] = 0xF81F;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(GdiDib, GetDIBitsReportsTheHeaderThenCopiesBottomUpRows) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(3, 2, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(dc, b);
    SetPixel(dc, 0, 0, RGB(1, 2, 3)); // top row
    SetPixel(dc, 2, 1, RGB(4, 5, 6)); // bottom row
    SelectObject(dc, old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_TRUE(GetDIBits(dc, b, 0, 0, nullptr, &info, DIB_RGB_COLORS));
    EXPECT_EQ(info.bmiHeader.biWidth, 3);
    EXPECT_EQ(info.bmiHeader.biHeight, 2);
    EXPECT_EQ(info.bmiHeader.biBitCount, 32);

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

TEST(GdiDib, SetDIBitsAndStretchDIBitsReadBottomUpImages) {
    // A 2x2 bottom-up 8-bit image: bottom row red, green; top row blue, black.
    Info info = describe(2, 2, 8);
    const uint8_t pixels[8] = {1, 2, 0, 0, 3, 0, 0, 0};
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateBitmap(2, 2, 1, 32, nullptr);
    EXPECT_EQ(SetDIBits(dc, b, 0, 2, pixels, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    HGDIOBJ old = SelectObject(dc, b);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));

    // The source rectangle of a bottom-up DIB is measured from its lower-left corner.
    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    EXPECT_NE(StretchDIBits(dc, 0, 0, 1, 1, 1, 0, 1, 1, pixels,
                            reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, SRCCOPY),
              0);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 255, 0));

    PatBlt(dc, 0, 0, 2, 2, BLACKNESS);
    EXPECT_EQ(SetDIBitsToDevice(dc, 0, 0, 2, 2, 0, 0, 0, 2, pixels,
                                reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS),
              2);
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(b);
}

TEST(GdiDib, ColourTablesCanBeReadAndChangedThroughTheDc) {
    Info info = describe(1, 1, 8);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0);
    static_cast<uint8_t*>(bits)[0] = 1;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, dib);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
    RGBQUAD yellow{0, 255, 255, 0};
    EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &yellow), 1u);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 0));
    RGBQUAD read[2]{};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 2, read), 2u);
    EXPECT_EQ(read[1].rgbGreen, 255);
    // A colour written to a paletted DIB takes the nearest entry.
    EXPECT_EQ(SetPixel(dc, 0, 0, RGB(0, 250, 5)), RGB(0, 255, 0));
    EXPECT_EQ(static_cast<uint8_t*>(bits)[0], 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(dib);
}

TEST(GdiDib, UnusableDescriptionsAreRefused) {
    struct Bad {
        const char* what;
        int width;
        int height;
        int bpp;
        DWORD compression;
    };
    const Bad cases[] = {
        {"zero width", 0, 4, 24, BI_RGB},
        {"depth 7", 4, 4, 7, BI_RGB},
        {"compressed DIB section", 4, 4, 8, BI_RLE8},
        {"absurd size", 1 << 20, 1 << 20, 32, BI_RGB},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        Info info = describe(c.width, c.height, c.bpp);
        info.header.biCompression = c.compression;
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &bits, nullptr, 0),
                  nullptr);
        EXPECT_EQ(bits, nullptr);
    }
}

TEST(GdiDib, DeviceBitmapBitsUseSixteenBitAlignedRows) {
    const BYTE rows[4] = {0xA0, 0x00, 0x50, 0x00}; // 3x2 monochrome, rows padded to 2 bytes
    HBITMAP mono = CreateBitmap(3, 2, 1, 1, rows);
    EXPECT_EQ(GetBitmapBits(mono, 0, nullptr), 4);
    BYTE back[4] = {};
    EXPECT_EQ(GetBitmapBits(mono, sizeof(back), back), 4);
    EXPECT_EQ(back[0], 0xA0);
    EXPECT_EQ(back[2], 0x50);
    const BYTE flipped[4] = {0x40, 0x00, 0x80, 0x00};
    EXPECT_EQ(SetBitmapBits(mono, sizeof(flipped), flipped), 4);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mono);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 0, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mono);
}

} // namespace
