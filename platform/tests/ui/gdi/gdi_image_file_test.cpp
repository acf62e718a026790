// LoadImage of BMP, ICO and CUR files written by the test, including broken and truncated ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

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
        // Memory-backed when the system has it: the truncation loops write hundreds of files.
        fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        dir_ = base / ("vek_gdi_image_" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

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
