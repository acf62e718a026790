// GDI on worker threads: picture loaders decode and draw into DIB sections off the window thread,
// several at once. Each thread's drawing must come out exactly as it does on one thread.
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A 4x2 24-bit BMP file for the threads to load.
std::string bitmapFile() {
    static const std::string path = [] {
        static vektest::TempFolder folder("vek2-gdi-threads");
        std::string p = folder.file("picture.bmp");
        const unsigned char file[] = {
            'B', 'M', 78, 0, 0,   0, 0, 0, 0,   0,  54, 0,  0, 0,                    // file header
            40,  0,   0,  0, 4,   0, 0, 0, 2,   0,  0,  0,  1, 0, 24, 0, 0, 0, 0, 0, // info header
            0,   0,   0,  0, 0,   0, 0, 0, 0,   0,  0,  0,  0, 0, 0,  0, 0, 0, 0, 0, //
            255, 0,   0,  0, 255, 0, 0, 0, 255, 9,  9,  9,                           // bottom row
            1,   2,   3,  4, 5,   6, 7, 8, 9,   10, 11, 12,                          // top row
        };
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file), sizeof file);
        return p;
    }();
    return path;
}

// Draws a picture of its own into a fresh memory DC and returns the pixels.
std::vector<DWORD> drawPicture(int seed) {
    const int w = 48, h = 24;
    BITMAPINFO info = {};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    PatBlt(dc, 0, 0, w, h, WHITENESS);

    HBRUSH brush = CreateSolidBrush(RGB(seed * 40 % 256, 90, 200));
    HRGN ring = CreateRectRgn(2, 2, 20, 20), hole = CreateRectRgn(6, 6, 12, 12);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    FillRgn(dc, ring, brush);

    // A small DIB from memory, stretched, and a blit with a raster operation.
    DWORD source[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, (DWORD)seed * 0x010101u};
    BITMAPINFO small = {};
    small.bmiHeader = {sizeof(BITMAPINFOHEADER), 2, 2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    StretchDIBits(dc, 24, 2, 8, 8, 0, 0, 2, 2, source, &small, DIB_RGB_COLORS, SRCCOPY);
    BitBlt(dc, 34, 2, 8, 8, dc, 24, 2, NOTSRCCOPY);

    HFONT font =
        CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::string text = "No. " + std::to_string(seed);
    TextOut(dc, 2, 11, text.c_str(), (int)text.size());
    RECT box = {24, 12, 46, 24};
    DrawText(dc, "Lobby", -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);

    // A bitmap loaded from a file, blitted in.
    HBITMAP loaded = (HBITMAP)LoadImage(nullptr, bitmapFile().c_str(), IMAGE_BITMAP, 0, 0,
                                        LR_LOADFROMFILE | (seed % 2 ? LR_CREATEDIBSECTION : 0));
    HDC fileDc = CreateCompatibleDC(dc);
    HGDIOBJ oldFileBitmap = SelectObject(fileDc, loaded);
    BitBlt(dc, 42, 12, 4, 2, fileDc, 0, 0, SRCCOPY);
    SelectObject(fileDc, oldFileBitmap);
    DeleteDC(fileDc);
    DeleteObject(loaded);

    std::vector<DWORD> pixels(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + w * h);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    DeleteObject(ring);
    DeleteObject(hole);
    DeleteObject(brush);
    SelectObject(dc, oldBitmap);
    DeleteObject(dib);
    DeleteDC(dc);
    return pixels;
}

TEST(GdiThreads, WorkerThreadsDrawExactlyWhatOneThreadDraws) {
    const int kThreads = 4, kRounds = 20;
    std::vector<std::vector<DWORD>> expected;
    for (int t = 0; t < kThreads; ++t)
        expected.push_back(drawPicture(t));
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
                if (drawPicture(t) != expected[t]) ++mismatches[t];
        });
    }
    // The starting thread keeps drawing meanwhile too.
    int ownMismatches = 0;
    for (int round = 0; round < kRounds; ++round)
        if (drawPicture(0) != expected[0]) ++ownMismatches;
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
    EXPECT_EQ(ownMismatches, 0);
}

// Device bitmaps (CreateBitmap, not a DIB) take text from several threads at once: every thread's
// text comes out as it does on its own.
std::vector<COLORREF> drawTextOnDeviceBitmap() {
    const int w = 80, h = 20;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(w, h, 1, 32, nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Verdana");
    HGDIOBJ oldFont = SelectObject(dc, font);
    for (int round = 0; round < 20; ++round) {
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        TextOut(dc, 1, 1, "Threaded", 8);
    }
    std::vector<COLORREF> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return pixels;
}

TEST(GdiThreads, TextOnDeviceBitmapsFromSeveralThreadsMatchesOneThread) {
    const std::vector<COLORREF> alone = drawTextOnDeviceBitmap();
    // The text must have drawn something, or equal pictures would prove nothing.
    ASSERT_NE(std::count(alone.begin(), alone.end(), RGB(255, 255, 255)), (long)alone.size());
    std::vector<std::vector<COLORREF>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&result] { result = drawTextOnDeviceBitmap(); });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], alone) << "thread " << t;
}

} // namespace
