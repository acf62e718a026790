// LoadImage from BMP, ICO and CUR files written by the test itself: every depth and orientation,
// RLE compression, the icon size picks and hot spots, masked icon drawing, and files that are
// truncated or whose headers lie, which must fail without harm.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds BMP, ICO and CUR files byte by byte in the gtest temporary directory and loads them back
// with LoadImage and LR_LOADFROMFILE, checking sizes, depths, colour tables, hot spots and pixels
// read through memory DCs. The pictures come from fixed tables: kIndices and paletteColour for
// indexed depths, trueColourAt for 24 and 32 bits, and transparentAt for the masked corner of
// icons; put16, put32 and set32 write the little-endian fields. The BrokenCase tables and a seeded
// random damager supply malformed files. For these, only mustFail cases require a null result, and
// any handle that comes back must still answer GetObject or draw. The last test builds an icon in
// memory with CreateIconIndirect to check the AND/XOR drawing rule.
void put16(Bytes& b, uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}
// Patches four bytes at offset at in an already built file, little-endian. It is used for header
// fields such as the pixel offset at 10 and the file size at 2.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = (v >> (8 * i)) & 0xFF;
}

std::string writeFile(const std::string& name, const Bytes& bytes) {
    // Each loop round reuses the same name; std::ios::trunc drops any longer contents left by an
    // earlier round.
    std::string path = ::testing::TempDir() + "api_gdi_" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // The stream closes and flushes when the function returns, so the file is complete before the
    // caller passes the path to LoadImage.
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
    return path;
}

// Palette entry i, distinct for every index.
COLORREF paletteColour(int i) {
    // For example, i = 1 gives RGB(21, 241, 77) and i = 2 gives RGB(37, 232, 154).
    return RGB(i * 16 + 5, 250 - i * 9, (i * 77) % 256);
}

// Test pictures: indices for palettes (runs on purpose, for RLE), colours otherwise.
const int kW = 5, kH = 3;
// All indices fall between 1 and 7, so the same picture fits both the 16-entry and the 256-entry
// palettes.
const int kIndices[kH][kW] = {{1, 1, 1, 2, 3}, {4, 5, 6, 6, 6}, {7, 7, 7, 7, 7}};
int indexAt(int x, int y, int bpp) {
    // 1 bpp has only indices 0 and 1, so it gets a checkerboard: (0,0) is 0 and (1,0) is 1.
    return bpp == 1 ? (x + y) % 2 : kIndices[y][x];
}
COLORREF trueColourAt(int x, int y) {
    // For example, (4, 2) gives RGB(201, 162, 192).
    return RGB(x * 50 + 1, y * 80 + 2, 200 - x * y);
}

int stride(int width, int bpp) {
    // Rows are padded to whole 32-bit words. Width 5 at 24 bpp: (120 + 31) / 32 = 4 words, which
    // is 16 bytes. At 1 bpp: (5 + 31) / 32 = 1 word, which is 4 bytes.
    return ((width * bpp + 31) / 32) * 4;
}

// The BITMAPINFOHEADER and colour table of a DIB.
Bytes infoHeader(int width, int height, int bpp, uint32_t compression, int colours,
                 uint32_t imageSize = 0) {
    Bytes b;
    put32(b, 40);
    // Callers pass a negative height for top-down files, and the cast keeps its two's-complement
    // bits.
    put32(b, (uint32_t)width);
    put32(b, (uint32_t)height);
    put16(b, 1);
    put16(b, bpp);
    put32(b, compression);
    // Zero is accepted for BI_RGB; the RLE cases pass the compressed byte count.
    put32(b, imageSize);
    put32(b, 2835);
    put32(b, 2835);
    // biClrUsed equals the number of entries actually written, so the 8-entry short table is
    // declared as 8.
    put32(b, (uint32_t)colours);
    put32(b, 0);
    for (int i = 0; i < colours; ++i) {
        COLORREF c = paletteColour(i);
        // Table entries are stored as blue, green, red, then a zero reserved byte.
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
        // A bottom-up file stores the top picture row last, so y = 0 goes to file row kH - 1.
        uint8_t* row = &bits[(topDown ? y : kH - 1 - y) * s];
        for (int x = 0; x < kW; ++x) {
            int i = indexAt(x, y, bpp);
            COLORREF c = trueColourAt(x, y);
            switch (bpp) {
            case 1:
                // The most significant bit comes first: x = 0 is bit 7 and x = 3 is bit 4.
                row[x / 8] |= (uint8_t)(i << (7 - x % 8));
                break;
            case 4:
                // Even x fills the high nibble and odd x the low nibble.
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
    // Absolute mode: a 0, the count, then the indices, two per byte at 4 bpp. The output is padded
    // to a 16-bit boundary; three 8-bit indices, for example, take 3 bytes plus 1 pad.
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
        // An encoded run is a count and then an index; at 4 bpp the index fills both nibbles, so
        // every pixel of the run gets it.
        b.push_back((uint8_t)(bpp == 8 ? index : index << 4 | index));
    };
    // Trace of row y = 1, {4,5,6,6,6}: 4 and 5 form a stretch of only two, so each becomes a run
    // of one, and the three 6s become a run. The output is 01 04 01 05 03 06, then the 00 00 end
    // of line.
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
    // 0x4D42 written low byte first gives the magic 'B', 'M'.
    put16(b, 0x4D42);
    // Total file size, then two reserved words, then the pixel offset, which lands just past the
    // header and colour table.
    put32(b, (uint32_t)(14 + info.size() + bits.size()));
    put16(b, 0);
    put16(b, 0);
    put32(b, (uint32_t)(14 + info.size()));
    b.insert(b.end(), info.begin(), info.end());
    b.insert(b.end(), bits.begin(), bits.end());
    return b;
}

// One BMP variant: depth, row order, compression and how many palette entries the file carries.
struct BmpCase {
    const char* name;
    int bpp;
    bool topDown;
    uint32_t compression;
    int colours; // table entries written
};

// Tests below take cases by position: [1] 4 bpp, [2] 8 bpp, [5] 24 bpp, [8] RLE8 and [9] RLE4.
// Reordering the table changes what they load.
const BmpCase kBmpCases[] = {
    {"1 bpp", 1, false, BI_RGB, 2},           {"4 bpp", 4, false, BI_RGB, 16},
    {"8 bpp", 8, false, BI_RGB, 256},         {"8 bpp short table", 8, false, BI_RGB, 8},
    {"8 bpp top-down", 8, true, BI_RGB, 256}, {"24 bpp", 24, false, BI_RGB, 0},
    {"24 bpp top-down", 24, true, BI_RGB, 0}, {"32 bpp", 32, false, BI_RGB, 0},
    {"RLE8", 8, false, BI_RLE8, 256},         {"RLE4", 4, false, BI_RLE4, 16},
};

Bytes bmpFor(const BmpCase& c) {
    Bytes bits = c.compression == BI_RGB ? rawRows(c.bpp, c.topDown) : rleRows(c.bpp);
    // A negative height marks a top-down file.
    int height = c.topDown ? -kH : kH;
    // RLE files must state the compressed byte count in biSizeImage; uncompressed ones leave it 0.
    uint32_t size = c.compression == BI_RGB ? 0 : (uint32_t)bits.size();
    return bmpFile(infoHeader(kW, height, c.bpp, c.compression, c.colours, size), bits);
}

COLORREF expectedAt(const BmpCase& c, int x, int y) {
    return c.bpp <= 8 ? paletteColour(indexAt(x, y, c.bpp)) : trueColourAt(x, y);
}

// Reads a bitmap's pixels through a memory DC.
void expectPixels(HBITMAP bitmap, const std::function<COLORREF(int, int)>& want, int w, int h) {
    HDC dc = CreateCompatibleDC(nullptr);
    // The old object is restored before DeleteDC, so the bitmap is no longer selected when the
    // caller deletes it.
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(GetPixel(dc, x, y), want(x, y)) << x << "," << y;
    SelectObject(dc, old);
    DeleteDC(dc);
}

// ---- BMP ---------------------------------------------------------------------------------------

TEST(ApiGdiImageFile, BitmapsOfEveryDepthLoadWithTheirColours) {
    // Every case loads twice: once as a device-dependent bitmap and once as a DIB section.
    for (UINT flags : {(UINT)LR_LOADFROMFILE, (UINT)(LR_LOADFROMFILE | LR_CREATEDIBSECTION)}) {
        for (const BmpCase& c : kBmpCases) {
            SCOPED_TRACE(std::string(c.name) + (flags & LR_CREATEDIBSECTION ? " as DIB" : ""));
            std::string path = writeFile("good.bmp", bmpFor(c));
            HBITMAP bitmap = (HBITMAP)LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, flags);
            ASSERT_NE(bitmap, nullptr);
            BITMAP bm = {};
            // GetObject returns the number of bytes written, which is the full BITMAP here.
            ASSERT_EQ(GetObject(bitmap, sizeof bm, &bm), (int)sizeof bm);
            EXPECT_EQ(bm.bmWidth, kW);
            // The height is kH even for top-down files, whose header height is negative.
            EXPECT_EQ(bm.bmHeight, kH);
            if (flags & LR_CREATEDIBSECTION) {
                // Only a DIB section exposes its pixel memory.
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
        // Only the uncompressed cases are checked here.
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
            // The short-table case writes 8 entries, and the loaded table must hold at least those
            // 8.
            EXPECT_GE(count, (UINT)c.colours);
            for (int i = 0; i < c.colours; ++i) {
                COLORREF want = paletteColour(i);
                // ASSERT stops at the first wrong entry instead of reporting the rest of up to
                // 256.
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
    // The core header: size 12, 16-bit width and height, planes, bit count, with no compression
    // field.
    put32(info, 12);
    put16(info, kW);
    put16(info, kH);
    put16(info, 1);
    put16(info, 8);
    // Three-byte entries without the reserved byte, 768 bytes in all.
    for (int i = 0; i < 256; ++i) {
        COLORREF c = paletteColour(i);
        info.push_back(GetBValue(c));
        info.push_back(GetGValue(c));
        info.push_back(GetRValue(c));
    }
    // bmpFile sets the pixel offset to 14 + 12 + 768 = 794, right after this table.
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
    // Six 0xAB filler bytes follow the table, and bmpFile's offset points at them.
    Bytes file = bmpFile(info, Bytes(6, 0xAB));
    Bytes rows = rawRows(8, false);
    file.insert(file.end(), rows.begin(), rows.end());
    // Moves the offset past the gap: 14 + 1064 + 6 = 1084, where 1064 is 40 header bytes plus 256
    // four-byte entries.
    set32(file, 10, (uint32_t)(14 + info.size() + 6));
    // The file size also grew when the rows were appended after bmpFile.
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
    // Builds fresh bytes on each call, so one case never sees another's changes.
    std::function<Bytes()> make;
    bool mustFail;
};

Bytes good8() {
    // The uncompressed 8 bpp case with its full 256-entry table.
    return bmpFor(kBmpCases[2]);
}
Bytes goodRle8() {
    return bmpFor(kBmpCases[8]);
}
// Fields inside it used below: +4 width, +8 height, +14 bit count, +16 compression, +32 colours
// used.
const size_t kInfoAt = 14; // where BITMAPINFOHEADER starts

Bytes withField(Bytes b, size_t at, uint32_t v) {
    set32(b, at, v);
    return b;
}
Bytes cut(Bytes b, size_t keep) {
    // keep is capped at the current size, so cut never lengthens a file.
    b.resize(std::min(keep, b.size()));
    return b;
}
Bytes rleWithBody(const Bytes& body) {
    // An RLE8 file whose biSizeImage matches the given body, so only the codes themselves are
    // broken.
    return bmpFile(infoHeader(kW, kH, 8, BI_RLE8, 256, (uint32_t)body.size()), body);
}

const BrokenCase kBrokenBmps[] = {
    {"empty file", [] { return Bytes(); }, true},
    {"ten bytes", [] { return cut(good8(), 10); }, true},
    {"wrong magic",
     [] {
         Bytes b = good8();
         // Breaks the 'BM' magic.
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
         // The low byte of the bit count.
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
         // The header keeps 24 bits per pixel, but the compression field says RLE8.
         set32(b, kInfoAt + 16, BI_RLE8);
         return b;
     },
     true},
    {"top-down RLE", [] { return withField(goodRle8(), kInfoAt + 8, (uint32_t)-kH); }, true},
    {"colour count lies", [] { return withField(good8(), kInfoAt + 32, 100000); }, false},
    {"RLE run past the row end",
     [] {
         // A run of 255 pixels in a 5-pixel row, then end of line and end of bitmap.
         return rleWithBody({255, 3, 0, 0, 0, 1});
     },
     false},
    {"RLE absolute past the row end",
     [] {
         // 200 literal indices into a 5-pixel row; 200 is even, so no pad byte follows.
         Bytes body = {0, 200};
         body.insert(body.end(), 200, 4);
         body.insert(body.end(), {0, 1});
         return rleWithBody(body);
     },
     false},
    {"RLE absolute past the file end",
     [] {
         // Claims 250 literal indices, but only three bytes follow before the file ends.
         return rleWithBody({0, 250, 1, 2, 3});
     },
     false},
    {"RLE delta past the image",
     [] {
         // A delta of 255 right and 255 up, then a run of five and end of bitmap.
         return rleWithBody({0, 2, 255, 255, 5, 1, 0, 1});
     },
     false},
    {"RLE without an end",
     [] {
         // A run of two, an end of line and another run of two, with no end-of-bitmap code before
         // the data stops.
         return rleWithBody({2, 1, 0, 0, 2, 3});
     },
     false},
    {"RLE too many lines",
     [] {
         Bytes body;
         // 50 lines of five pixels each, with end-of-line codes, for a 3-row image.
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
            // Cases without mustFail may load; either way, any handle returned must answer
            // GetObject in full.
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
    // Size 16 gives a transparent 4 × 4 corner, where x and y are both below 4.
    return x < size / 4 && y < size / 4;
}

Bytes iconImageData(const IconImage& image) {
    int s = image.size;
    // The header height counts the colour rows plus the mask rows. At 24 bits there is no colour
    // table.
    Bytes b = infoHeader(s, s * 2, 24, BI_RGB, 0);
    int colourStride = stride(s, 24), maskStride = stride(s, 1);
    Bytes colour(colourStride * s, 0), mask(maskStride * s, 0);
    for (int y = 0; y < s; ++y) {
        // y counts from the top; row is where that line sits in the bottom-up data.
        int row = s - 1 - y; // bottom-up
        for (int x = 0; x < s; ++x) {
            if (transparentAt(x, y, s)) {
                // A mask bit of 1 marks a transparent pixel, most significant bit first, and its
                // colour bytes stay 0.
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
    // The first image follows the 6-byte header and the 16-byte entries: 38 bytes for two images.
    uint32_t offset = 6 + 16 * (uint32_t)images.size();
    for (size_t k = 0; k < images.size(); ++k) {
        // The entry size is taken modulo 256, so a 256-pixel image would be written as 0.
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back((uint8_t)(images[k].size % 256));
        b.push_back(0);
        b.push_back(0);
        // For icons these fields are planes 1 and 24 bits per pixel; for cursors they are the hot
        // spot.
        put16(b, type == 2 ? hotSpot.x : 1);
        put16(b, type == 2 ? hotSpot.y : 24);
        put32(b, (uint32_t)data[k].size());
        put32(b, offset);
        // Images are stored in entry order, each right after the previous one.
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

// A 40x40 canvas of one colour to draw icons on.
struct Canvas {
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    explicit Canvas(COLORREF background) {
        BITMAPINFO info = {};
        // A top-down 32-bit DIB, so that GetPixel's y matches the row order.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        // The previous object is kept so the destructor can restore it before deleting the bitmap.
        old = SelectObject(dc, bitmap);
        HBRUSH brush = CreateSolidBrush(background);
        RECT r = {0, 0, 40, 40};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
    }
    ~Canvas() {
        // Restores the previous object first, so the bitmap is no longer selected when it is
        // deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

void expectIconDrawn(const Canvas& canvas, int x0, int y0, int size, COLORREF colour,
                     COLORREF background) {
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            bool in = x >= x0 && x < x0 + size && y >= y0 && y < y0 + size;
            // Pixels inside the icon square but in its transparent corner must show the
            // background.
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

        Canvas canvas(background);
        // Zero width and height draw the icon at its own size.
        EXPECT_TRUE(DrawIconEx(canvas.dc, 3, 4, icon, 0, 0, 0, nullptr, DI_NORMAL));
        expectIconDrawn(canvas, 3, 4, c.size, c.colour, background);
        DestroyIcon(icon);
    }
}

TEST(ApiGdiImageFile, DrawIconUsesTheSystemIconSize) {
    std::string path = writeFile("large.ico", iconFile({{32, kLargeColour}}));
    HICON icon = (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, 32, 32, LR_LOADFROMFILE);
    ASSERT_NE(icon, nullptr);
    // The expected square below assumes a system icon size of 32.
    ASSERT_EQ(GetSystemMetrics(SM_CXICON), 32);
    const COLORREF background = RGB(9, 9, 9);
    Canvas canvas(background);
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
        Canvas canvas(background);
        EXPECT_TRUE(c.draw(canvas.dc));
        // Well inside the opaque part, and just past each edge.
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size - 2), kSmallColour);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size, 2 + c.size - 2), background);
        EXPECT_EQ(GetPixel(canvas.dc, 2 + c.size - 2, 2 + c.size), background);
        // (3, 3) is in the transparent corner at every size, since the corner is at least 4 pixels
        // wide.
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
    Canvas canvas(background);
    // Transparent corner pixels must end up in the brush colour rather than the canvas background.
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
    // A 32-pixel cursor with its hot spot at (7, 11).
    std::string path = writeFile("arrow.cur", iconFile({{32, kLargeColour}}, 2, {7, 11}));
    HCURSOR cursor = (HCURSOR)LoadImage(nullptr, path.c_str(), IMAGE_CURSOR, 0, 0,
                                        LR_LOADFROMFILE | LR_DEFAULTSIZE);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 7u);
    EXPECT_EQ(info.yHotspot, 11u);
    // The colour bitmap is deleted only when GetIconInfo returned one.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyCursor(cursor);
}

// An icon file with one image of `bpp` bits: a palette (for indexed depths) whose entry 1 is
// `colour`, every pixel index 1 (or `colour`), and the transparent corner of transparentAt.
Bytes iconFileOfDepth(int size, int bpp, COLORREF colour) {
    // 2, 16 or 256 palette entries for 1, 4 or 8 bits; none for 24 and 32.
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
        // Entry 0 is black for the transparent pixels; at 1 bpp the table is then black and
        // colour.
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
                    // An alpha of 0xFF keeps the 32-bit pixels opaque.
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
    // The colour count byte is taken modulo 256, so 256 entries are written as 0.
    file.insert(file.end(), {(uint8_t)size, (uint8_t)size, (uint8_t)(colours % 256), 0});
    put16(file, 1);
    put16(file, bpp);
    put32(file, (uint32_t)image.size());
    // The image starts at 22, after the header and the single entry.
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
        Canvas canvas(background);
        EXPECT_TRUE(DrawIconEx(canvas.dc, 2, 3, icon, 0, 0, 0, nullptr, DI_NORMAL));
        expectIconDrawn(canvas, 2, 3, 16, colour, background);
        DestroyIcon(icon);
    }
}

TEST(ApiGdiImageFile, AnIconIsScaledToTheSizeAskedWhenTheFileLacksIt) {
    std::string path = writeFile("only32.ico", iconFile({{32, kLargeColour}}));
    // The file holds only a 32-pixel image, so the icon comes back scaled to the requested 16.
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
    Canvas canvas(background);
    DrawIconEx(canvas.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // (12, 12) lies inside the opaque part, (1, 1) in the transparent 4 × 4 corner, and (16, 16)
    // just outside the icon.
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
         // The image count in the directory header drops to zero.
         b[4] = 0;
         return b;
     },
     true},
    {"count beyond the entries",
     [] {
         // Only the header and one entry remain, yet the count claims 200 images.
         Bytes b = cut(twoSizeIcon(), 6 + 16);
         b[4] = 200;
         return b;
     },
     true},
    {"wrong type",
     [] {
         Bytes b = twoSizeIcon();
         // Type 7 is neither icon (1) nor cursor (2).
         b[2] = 7;
         return b;
     },
     true},
    {"image offset past the end",
     [] {
         Bytes b = twoSizeIcon();
         // Offset fields of both entries: each entry starts at 6 or 22, and the offset is 12 bytes
         // into it.
         set32(b, 6 + 12, 1u << 30);
         set32(b, 22 + 12, 1u << 30);
         return b;
     },
     true},
    {"image size past the end",
     [] {
         Bytes b = twoSizeIcon();
         // The size fields, 8 bytes into each entry.
         set32(b, 6 + 8, 1u << 30);
         set32(b, 22 + 8, 1u << 30);
         return b;
     },
     true},
    {"images cut short",
     [] {
         Bytes b = twoSizeIcon();
         // The last 40 bytes of the second image are gone.
         return cut(b, b.size() - 40);
     },
     false},
    {"image header garbage",
     [] {
         Bytes b = twoSizeIcon();
         // The 40-byte header of the first image, which starts at 38.
         for (size_t i = 6 + 32; i < 6 + 32 + 40; ++i)
             b[i] = 0xFF;
         return b;
     },
     false},
    {"image claims a huge width",
     [] {
         Bytes b = iconFile({{16, kSmallColour}});
         // The width field of the only image's header, which starts at 22.
         set32(b, 6 + 16 + 4, 0x7FFFFFFF);
         return b;
     },
     true},
};

TEST(ApiGdiImageFile, BrokenIconFilesFailCleanly) {
    for (const BrokenCase& c : kBrokenIcons) {
        SCOPED_TRACE(c.name);
        std::string path = writeFile("broken.ico", c.make());
        // Each file is tried as an icon at two sizes and then as a cursor.
        for (int size : {16, 32}) {
            HICON icon =
                (HICON)LoadImage(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE);
            if (c.mustFail) {
                EXPECT_EQ(icon, nullptr) << size;
            }
            if (icon) {
                Canvas canvas(RGB(0, 0, 0));
                // Drawing whatever came back must not crash.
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
    // A fixed seed makes every run damage the files the same way.
    std::mt19937 random(20261212);
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        for (int round = 0; round < 60; ++round) {
            Bytes b = source.bytes;
            // Each round applies one to four damages.
            int damage = 1 + (int)(random() % 4);
            for (int k = 0; k < damage; ++k) {
                // resize below keeps at + 1 bytes, so the vector never empties and this modulo
                // always has a nonzero divisor.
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
                    // Inserts a copy of the first min(at, size - at) bytes at position at,
                    // doubling part of the file.
                    b.insert(b.begin() + (long)at, b.begin(),
                             b.begin() + (long)std::min(at, b.size() - at));
                    break;
                }
            }
            std::string path = writeFile("damaged.bin", b);
            // Odd rounds also ask for a DIB section.
            UINT flags = LR_LOADFROMFILE | (round % 2 ? LR_CREATEDIBSECTION : 0);
            HANDLE image = LoadImage(nullptr, path.c_str(), source.type, 16, 16, flags);
            if (image == nullptr) continue;
            Canvas canvas(RGB(0, 0, 0));
            if (source.type == IMAGE_BITMAP) {
                BITMAP bm = {};
                ASSERT_EQ(GetObject(image, sizeof bm, &bm), (int)sizeof bm) << round;
                HDC dc = CreateCompatibleDC(nullptr);
                HGDIOBJ old = SelectObject(dc, image);
                // Copies the whole 40 × 40 area whatever the loaded size, so every pixel of the
                // result is read.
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
    // Rows passed to CreateBitmap are padded to 16 bits, hence two bytes for a 4-pixel row.
    const BYTE maskRow[2] = {0x30, 0}; // pixels 2 and 3 have mask 1
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, maskRow);
    Canvas colourCanvas(RGB(0, 0, 0));
    // The colour bitmap is made compatible with the DC holding the 32-bit canvas, so it is in
    // colour rather than monochrome.
    HBITMAP colour = CreateCompatibleBitmap(colourCanvas.dc, 4, 1);
    HDC dc = CreateCompatibleDC(colourCanvas.dc);
    HGDIOBJ old = SelectObject(dc, colour);
    SetPixelV(dc, 0, 0, RGB(0, 0, 0));       // mask 0, black: black
    SetPixelV(dc, 1, 0, RGB(10, 200, 30));   // mask 0: its colour
    SetPixelV(dc, 2, 0, RGB(0, 0, 0));       // mask 1, black: transparent
    SetPixelV(dc, 3, 0, RGB(255, 255, 255)); // mask 1, white: screen inverted
    SelectObject(dc, old);
    DeleteDC(dc);
    // fIcon TRUE, hot spot (0, 0), then the mask and colour bitmaps.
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
    // The original is destroyed first, so every draw below relies on the copy alone.
    EXPECT_TRUE(DestroyIcon(icon));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(screen);
        EXPECT_TRUE(DrawIconEx(canvas.dc, 1, 1, copy, 4, 1, 0, nullptr, c.flags));
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(GetPixel(canvas.dc, 1 + x, 1), c.want[x]) << x;
        // The pixels on either side of the 4 × 1 icon must keep the screen colour.
        EXPECT_EQ(GetPixel(canvas.dc, 0, 1), screen);
        EXPECT_EQ(GetPixel(canvas.dc, 5, 1), screen);
    }
    DestroyIcon(copy);
}

} // namespace
