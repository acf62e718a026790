// The test hooks that save what a DC or a bitmap holds as a PNG file.
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>
#include <vektest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty vector, which
// expectPng then fails on its size check.
std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Reads four bytes from `at`, most significant first, the byte order PNG uses for its numbers.
uint32_t bigEndian32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// A PNG's signature and the size in its header chunk.
void expectPng(const std::string& path, uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = readFile(path);
    // 33 bytes are the 8-byte signature plus the first chunk: 4 length bytes, 4 type bytes, 13
    // header bytes and a 4-byte CRC.
    ASSERT_GE(png.size(), 33u);
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    // The first chunk's type sits at bytes 12 to 15, and the width and height follow at 16 and 20.
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian32(png, 16), width);
    EXPECT_EQ(bigEndian32(png, 20), height);
}

TEST(GdiSnapshot, SavesWhatADcAndABitmapHold) {
    BITMAPINFO info = {};
    // A negative height makes a top-down 7x5 DIB section of 32 bits per pixel.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 7, -5, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 7, 5, WHITENESS);
    vektest::TempFolder folder("vek2-snapshot");
    std::string dcPath = folder.file("dc.png");
    // The DC is saved with the DIB section still selected, so the PNG takes that bitmap's 7x5
    // size.
    EXPECT_TRUE(VekTestSaveDCImage(dc, dcPath.c_str()));
    expectPng(dcPath, 7, 5);
    SelectObject(dc, old);

    // A 9x3 monochrome bitmap with no initial bits, saved straight from its handle.
    HBITMAP mono = CreateBitmap(9, 3, 1, 1, nullptr);
    std::string bitmapPath = folder.file("bitmap.png");
    EXPECT_TRUE(VekTestSaveBitmapImage(mono, bitmapPath.c_str()));
    expectPng(bitmapPath, 9, 3);
    // Saving to the same path again replaces the file, now with the 7x5 size.
    EXPECT_TRUE(VekTestSaveBitmapImage(bitmap, bitmapPath.c_str()));
    expectPng(bitmapPath, 7, 5);

    DeleteObject(mono);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST(GdiSnapshot, RefusesBadHandlesAndUnwritablePaths) {
    vektest::TempFolder folder("vek2-snapshot");
    std::string path = folder.file("bad.png");
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    // A brush is a GDI object but not a bitmap, so it is refused like a null handle.
    EXPECT_FALSE(VekTestSaveBitmapImage(brush, path.c_str()));
    EXPECT_FALSE(VekTestSaveBitmapImage(nullptr, path.c_str()));
    EXPECT_FALSE(VekTestSaveDCImage(nullptr, path.c_str()));
    DeleteObject(brush);
    HBITMAP bitmap = CreateBitmap(2, 2, 1, 32, nullptr);
    // The path names folders that were never created inside the temporary folder.
    std::string nowhere = folder.file("no/such/folder/x.png");
    EXPECT_FALSE(VekTestSaveBitmapImage(bitmap, nowhere.c_str()));
    DeleteObject(bitmap);
}

} // namespace
