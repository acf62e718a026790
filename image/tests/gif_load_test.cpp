// Loading a GIF on its thread: the owner's messages in order, the record and its frames, failures
// with their reasons, and a load stopped midway.
#include "image_test.h"
#include "vekimage.h"

#include <vektest.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;

namespace {

// Fills only place, size and pixels; every other field keeps the FrameRecipe default. The pixels
// are a seeded pattern whose indices stay below `colors`.
FrameRecipe frame(int left, int top, int width, int height, int colors, int seed) {
    FrameRecipe f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels = patternPixels(width, height, colors, seed);
    return f;
}

// A 40x30 screen with a 16-colour global table, background index 2 and a loop count of 4. Frame 0
// covers the whole screen and has no control block. Frame 1 has a 25 delay, disposal 2 and
// transparent index 5. Frame 2 has its own 4-entry table and is interlaced.
GifRecipe threeFrames() {
    GifRecipe s;
    s.width = 40;
    s.height = 30;
    s.global = rampPalette(16);
    s.background = 2;
    s.loop = 4;
    s.frames = {frame(0, 0, 40, 30, 16, 1), frame(5, 6, 10, 8, 16, 2), frame(20, 10, 20, 20, 16, 3)};
    s.frames[1].control = true;
    s.frames[1].delay = 25;
    s.frames[1].disposal = 2;
    s.frames[1].transparent = 5;
    s.frames[2].local = rampPalette(4, 7);
    // The pixels are made again with 4 colours, because the first pattern used 16 and would index
    // past the 4-entry local table.
    s.frames[2].pixels = patternPixels(20, 20, 4, 3);
    s.frames[2].interlaced = true;
    return s;
}

PVEK_GIF_FRAME frameAt(const VEK_GIF& gif, int index) {
    return static_cast<PVEK_GIF_FRAME>(vekListGetIndex(gif.pFrames, index));
}

// The bitmap's indices, row by row without the row padding.
std::vector<uint8_t> bitmapIndices(HBITMAP bitmap) {
    // GetObject fills the whole DIBSECTION only for a DIB section. Any other bitmap, or one that
    // is not 8 bits per pixel, gives an empty vector, so the comparison fails instead of reading
    // bad memory.
    DIBSECTION dib = {};
    if (GetObject(bitmap, sizeof dib, &dib) != sizeof dib || dib.dsBm.bmBitsPixel != 8)
        return {};
    std::vector<uint8_t> out;
    const auto* bits = static_cast<const uint8_t*>(dib.dsBm.bmBits);
    // bmWidthBytes is the padded stride. For example, a width of 10 has a stride of 12, so each
    // row copies 10 bytes and skips 2.
    for (int y = 0; y < dib.dsBm.bmHeight; ++y)
        out.insert(out.end(), bits + size_t(y) * dib.dsBm.bmWidthBytes,
                   bits + size_t(y) * dib.dsBm.bmWidthBytes + dib.dsBm.bmWidth);
    return out;
}

// Each test gets a temporary directory, a window that records posted messages and a zeroed record.
// TearDown cleans the record with TRUE even when the test stopped on a failed assertion.
class GifLoad : public ::testing::Test {
protected:
    void TearDown() override { vekGifClean(&gif, TRUE); }

    // Starts the load and runs messages until `until` has come.
    void load(const GifRecipe& recipe, UINT until, int pause = 0, int pixels = 0) {
        // The file always has the same name, so calling load twice in one test would overwrite the
        // first picture. `pause` and `pixels` go straight to vekGifLoadAsync. An ASSERT here
        // leaves only load, not the calling test.
        path = dir.write("picture.gif", buildGif(recipe));
        ASSERT_TRUE(vekGifLoadAsync(path.c_str(), &gif, THREAD_PRIORITY_IDLE, pause, pixels,
                                    window.hwnd()));
        window.waitFor(until);
    }

    TempDir dir;
    LoaderWindow window;
    VEK_GIF gif = {};
    std::string path;
};

// One FIRST for frame 0, one FRAME for each later frame, then DONE: 1 + 2 + 1 = 4 messages for
// three frames.
TEST_F(GifLoad, MessagesComeInOrderWithTheRecord) {
    load(threeFrames(), WM_VEKGIF_DONE);
    EXPECT_EQ(window.messages(),
              (std::vector<UINT>{WM_VEKGIF_FIRST, WM_VEKGIF_FRAME, WM_VEKGIF_FRAME, WM_VEKGIF_DONE}));
    // Every posted message must carry the record's address in lParam.
    for (const auto& posted : window.drain())
        EXPECT_EQ(posted.lParam, (LPARAM)&gif);
}

TEST_F(GifLoad, RecordDescribesTheFileAndTheAnimation) {
    const GifRecipe recipe = threeFrames();
    load(recipe, WM_VEKGIF_DONE);
    EXPECT_EQ(gif.nWidth, 40);
    EXPECT_EQ(gif.nHeight, 30);
    EXPECT_TRUE(gif.bGlobalTable);
    EXPECT_TRUE(gif.bBackgroundValid);
    EXPECT_EQ(gif.nGlobalColors, 16);
    // The background colour is global entry 2 turned into a COLORREF, because the recipe's
    // background index is 2.
    EXPECT_EQ(gif.crBackground, colorRef(recipe.global[2]));
    EXPECT_TRUE(gif.bLoopInfo);
    // A loop count of 4 in the file sets both the count and the limit to 4.
    EXPECT_EQ(gif.nLoopCount, 4);
    EXPECT_EQ(gif.nLoopLimit, 4);
    EXPECT_EQ(gif.nFrameCount, 3);
    EXPECT_EQ(gif.nCurrentFrame, 0);
    EXPECT_EQ(gif.nPasses, 0);
    EXPECT_EQ(gif.nTimeLeft, 0); // the first frame has no delay
    EXPECT_TRUE(gif.bFirstUpdate);
    EXPECT_TRUE(gif.bFirstFrameReady);
    EXPECT_TRUE(gif.bLoadFinished);

    const VEK_GIF_FRAME& second = *frameAt(gif, 1);
    EXPECT_EQ(second.nLeft, 5);
    EXPECT_EQ(second.nTop, 6);
    EXPECT_EQ(second.nWidth, 10);
    EXPECT_EQ(second.nHeight, 8);
    EXPECT_EQ(second.nDelay, 25);
    EXPECT_EQ(second.nDisposal, 2);
    EXPECT_TRUE(second.bTransparent);
    EXPECT_EQ(second.crTransparent, colorRef(recipe.global[5]));
    // Frame 1 has no local table, so nColors is 0 and its transparent colour comes from global
    // entry 5.
    EXPECT_EQ(second.nColors, 0);
    const VEK_GIF_FRAME& third = *frameAt(gif, 2);
    EXPECT_EQ(third.nColors, 4);
    EXPECT_TRUE(third.bInterlaced);
    EXPECT_FALSE(third.bTransparent);
}

TEST_F(GifLoad, FrameBitmapsHoldTheIndicesInDisplayOrder) {
    const GifRecipe recipe = threeFrames();
    load(recipe, WM_VEKGIF_DONE);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const VEK_GIF_FRAME& f = *frameAt(gif, i);
        ASSERT_NE(f.hBitmap, nullptr);
        // The interlaced third frame must come out in display row order, equal to the recipe's
        // rows. It is not stored in file order.
        EXPECT_TRUE(bitmapIndices(f.hBitmap) == recipe.frames[size_t(i)].pixels);
    }
    // The interlaced frame's colour table is its own, black past its four entries.
    RGBQUAD colors[256];
    // GetDIBColorTable reads the table of the bitmap selected into the DC, so the frame's bitmap
    // is selected into a memory DC first.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, frameAt(gif, 2)->hBitmap);
    // All 256 entries are returned even though the local table has 4. Entry 3 is the last real
    // colour and entry 4 the first padding entry.
    ASSERT_EQ(GetDIBColorTable(dc, 0, 256, colors), 256u);
    // The previous object goes back into the DC before DeleteDC, so the frame's bitmap is not left
    // selected in a deleted DC.
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(RGB(colors[3].rgbRed, colors[3].rgbGreen, colors[3].rgbBlue),
              colorRef(recipe.frames[2].local[3]));
    EXPECT_EQ(RGB(colors[4].rgbRed, colors[4].rgbGreen, colors[4].rgbBlue), RGB(0, 0, 0));
}

TEST_F(GifLoad, InterlacedSixteenRowsComeInRowOrder) {
    GifRecipe s;
    s.width = 3;
    s.height = 16;
    s.global = rampPalette(16);
    FrameRecipe f;
    f.width = 3;
    f.height = 16;
    f.interlaced = true;
    // Each row is filled with its own row number, so a misplaced row shows up at once. Sixteen
    // rows reach all four interlace passes: rows 0 and 8, rows 4 and 12, rows 2, 6, 10 and 14,
    // then the odd rows.
    for (int y = 0; y < 16; ++y)
        f.pixels.insert(f.pixels.end(), 3, uint8_t(y));
    s.frames.push_back(f);
    load(s, WM_VEKGIF_DONE);
    EXPECT_TRUE(bitmapIndices(frameAt(gif, 0)->hBitmap) == f.pixels);
}

TEST_F(GifLoad, OneFramePostsFirstAndDoneOnly) {
    GifRecipe s = threeFrames();
    // Without a loop value the builder writes no NETSCAPE block, so bLoopInfo must be false.
    s.loop.reset();
    s.frames.resize(1);
    load(s, WM_VEKGIF_DONE);
    EXPECT_EQ(window.messages(), (std::vector<UINT>{WM_VEKGIF_FIRST, WM_VEKGIF_DONE}));
    EXPECT_FALSE(gif.bLoopInfo);
    EXPECT_EQ(gif.nFrameCount, 1);
}

TEST_F(GifLoad, TransparentColourSharedWithAnOpaqueEntryIsMadeUnique) {
    GifRecipe s = threeFrames();
    // Index 5, frame 1's transparent index, now has the same colour as opaque index 6.
    s.global[5] = s.global[6];
    load(s, WM_VEKGIF_DONE);
    const VEK_GIF_FRAME& f = *frameAt(gif, 1);
    // The loader must pick a transparent colour that differs from every global entry, so
    // transparent pixels can still be told apart.
    EXPECT_NE(f.crTransparent, colorRef(s.global[6]));
    for (const Rgb& c : s.global)
        EXPECT_NE(f.crTransparent, colorRef(c));
}

TEST_F(GifLoad, FramesOutsideTheScreenAreCut) {
    GifRecipe s = threeFrames();
    s.frames[1].left = 35; // 10 wide: 5 columns on the screen
    s.frames[2].top = 40;  // below the screen altogether
    load(s, WM_VEKGIF_DONE);
    // The width is 40 - 35 = 5 columns. The height is untouched because the frame fits vertically.
    EXPECT_EQ(frameAt(gif, 1)->nWidth, 5);
    EXPECT_EQ(frameAt(gif, 1)->nHeight, 8);
    // A frame that starts at row 40 of a 30-row screen keeps no rows and gets no bitmap.
    EXPECT_EQ(frameAt(gif, 2)->nHeight, 0);
    EXPECT_EQ(frameAt(gif, 2)->hBitmap, nullptr);
}

TEST_F(GifLoad, PathIsResolvedWithoutRegardToCase) {
    // The file is written as Banner.GIF and asked for in lower case. The fixture's `path` stays
    // empty here.
    dir.write("Banner.GIF", buildGif(threeFrames()));
    const std::string asked = dir.path("banner.gif");
    ASSERT_TRUE(vekGifLoadAsync(asked.c_str(), &gif, THREAD_PRIORITY_NORMAL, 0, 0, window.hwnd()));
    window.waitFor(WM_VEKGIF_DONE);
    EXPECT_EQ(gif.nFrameCount, 3);
}

struct FailureCase {
    const char* what;
    // A null function means nothing is written and the path names an absent file.
    std::function<Bytes()> file; // null: no file at all
    WPARAM reason;
};

// Takes the bytes by value and keeps only the first `keep`.
Bytes cut(Bytes b, size_t keep) {
    b.resize(keep);
    return b;
}

std::vector<FailureCase> failureCases() {
    // The 13 bytes are the GIF header and logical screen descriptor. A 16-colour table needs 48
    // more bytes, so 20 bytes leaves the table short.
    return {
        {"missing_file", nullptr, VEKGIF_E_OPEN},
        {"not_a_gif", [] { return Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; },
         VEKGIF_E_FORMAT},
        {"short_global_table", [] { return cut(buildGif(threeFrames()), 13 + 20); }, VEKGIF_E_FORMAT},
        {"cut_inside_second_frame",
         [] {
             // Drops the last 200 bytes of a complete three-frame file.
             Bytes whole = buildGif(threeFrames());
             return cut(whole, whole.size() - 200);
         },
         VEKGIF_E_FORMAT},
        {"screen_claims_65535_squared",
         [] {
             GifRecipe s = threeFrames();
             // The frames keep their small sizes. Only the claimed screen becomes 65535 by 65535.
             s.width = s.height = 65535;
             return buildGif(s);
         },
         VEKGIF_E_FORMAT},
        {"no_image_at_all",
         [] {
             GifRecipe s = threeFrames();
             // Header, global table, loop block and trailer remain, but no image descriptor.
             s.frames.clear();
             return buildGif(s);
         },
         VEKGIF_E_FORMAT},
    };
}

class GifLoadFails : public ::testing::TestWithParam<FailureCase> {};

// Not the fixture: the test makes its own directory, window and record and cleans the record
// itself at the end.
TEST_P(GifLoadFails, PostsTheReasonAndKeepsNoFrames) {
    TempDir dir;
    LoaderWindow window;
    VEK_GIF gif = {};
    const std::string path =
        GetParam().file ? dir.write("bad.gif", GetParam().file()) : dir.path("absent.gif");
    ASSERT_TRUE(vekGifLoadAsync(path.c_str(), &gif, THREAD_PRIORITY_NORMAL, 0, 0, window.hwnd()));
    const auto& posted = window.waitFor(WM_VEKGIF_FAILED);
    ASSERT_FALSE(posted.empty());
    // waitFor returns the posted list, and the last message must be the failure with the case's
    // reason in wParam.
    EXPECT_EQ(posted.back().message, UINT(WM_VEKGIF_FAILED));
    EXPECT_EQ(posted.back().wParam, GetParam().reason);
    // pFrames is dereferenced, so a failed load must still leave an allocated, empty frame list.
    EXPECT_EQ(gif.pFrames->count, 0u);
    EXPECT_EQ(gif.nFrameCount, 0);
    EXPECT_TRUE(gif.bLoadFinished);
    vekGifClean(&gif, TRUE);
}

// Test names come from `what`, so each case's name must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Files, GifLoadFails, ::testing::ValuesIn(failureCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(GifLoad, StoppedMidwayFreesEverything) {
    // Time stands still, so the throttled second frame cannot finish: the load is caught midway.
    VekTestClockManual(TRUE);
    // The clock is manual from here until after the clean, so the throttled load cannot move on by
    // itself.
    GifRecipe s = threeFrames();
    s.frames[0] = frame(0, 0, 5, 5, 16, 1); // below the throttle count: no rest in the first frame
    // Waits only for FIRST. The pause of 1000 and the count of 50 are passed through as the
    // throttle settings, while frame 1 (10x8 = 80 pixels) is still loading.
    load(s, WM_VEKGIF_FIRST, 1000, 50);
    const HBITMAP first = frameAt(gif, 0)->hBitmap;
    ASSERT_NE(first, nullptr);
    // Cleaning must stop the running load. Afterwards the frame's handle is no longer a GDI
    // object, every byte of the record is zero, and DONE was never posted.
    EXPECT_TRUE(vekGifClean(&gif, TRUE));
    VekTestClockManual(FALSE);
    EXPECT_EQ(GetObjectType(first), 0u); // the frame's bitmap is gone
    const VEK_GIF zero = {};
    EXPECT_EQ(std::memcmp(&gif, &zero, sizeof gif), 0);
    for (UINT message : window.messages())
        EXPECT_NE(message, UINT(WM_VEKGIF_DONE));
}

TEST_F(GifLoad, LoadingAgainReplacesThePicture) {
    load(threeFrames(), WM_VEKGIF_DONE);
    GifRecipe other = threeFrames();
    other.width = 64;
    other.frames.resize(2);
    const std::string second = dir.write("other.gif", buildGif(other));
    // The messages from the first load are forgotten, so its DONE cannot end the next wait.
    window.forget();
    ASSERT_TRUE(vekGifLoadAsync(second.c_str(), &gif, THREAD_PRIORITY_NORMAL, 0, 0, window.hwnd()));
    window.waitFor(WM_VEKGIF_DONE);
    // The same record now describes the second file: a width of 64 and 2 frames.
    EXPECT_EQ(gif.nWidth, 64);
    EXPECT_EQ(gif.nFrameCount, 2);
}

TEST(GifClean, EmptyAndRepeatedCleansAreHarmless) {
    VEK_GIF gif = {};
    // Cleaning a zeroed record succeeds with either flag, and succeeds again when repeated. Only a
    // null record gives FALSE.
    EXPECT_TRUE(vekGifClean(&gif, TRUE));
    EXPECT_TRUE(vekGifClean(&gif, FALSE));
    EXPECT_FALSE(vekGifClean(nullptr, TRUE));
}

} // namespace
