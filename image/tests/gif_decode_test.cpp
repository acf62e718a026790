// The GIF decoder against giflib: every generated file gives the same indices frame by frame and the
// same screens, and files that are broken, huge or odd are handled without harm.
#include "gif_compose.h"
#include "gif_decoder.h"
#include "image_test.h"

#include <gtest/gtest.h>

using namespace imagetest;
using vekimage::GifCanvas;
using vekimage::GifDecoder;
using vekimage::GifFrame;
using vekimage::GifStatus;

namespace {

// The result of decoding one file. It holds the header status, the status that ended the frame
// loop, and each frame with the screen after it. It also holds the loop information read from the
// file.
struct Decoded {
    GifStatus header = GifStatus::NotGif;
    GifStatus last = GifStatus::NotGif;
    std::vector<GifFrame> frames;
    std::vector<std::vector<Rgb>> screens;
    bool loopInfo = false;
    int loopCount = 0;
};

// Reads the header and, if it gives Frame, decodes frames one by one onto a canvas sized from the
// screen. Decoding stops at the first status other than Frame. Default limits apply unless a test
// passes tighter ones.
Decoded decode(const Bytes& file, vekimage::GifLimits limits = {}) {
    Decoded out;
    GifDecoder decoder(file.data(), file.size(), limits);
    out.header = decoder.readHeader();
    if (out.header != GifStatus::Frame)
        return out;
    GifCanvas canvas(decoder.screen());
    GifFrame frame;
    // The status that stops the loop is kept in last, for example End, Truncated or TooLarge, so
    // tests can tell a clean end from a refusal.
    while ((out.last = decoder.next(frame)) == GifStatus::Frame) {
        canvas.draw(frame);
        std::vector<Rgb> screen;
        // Only r, g and b of each canvas pixel are kept, which is what the giflib screens are
        // compared on.
        for (const auto& c : canvas.pixels())
            screen.push_back(Rgb{c.r, c.g, c.b});
        out.screens.push_back(std::move(screen));
        out.frames.push_back(frame);
    }
    out.loopInfo = decoder.loopInfo();
    out.loopCount = decoder.loopCount();
    return out;
}

// The indices of giflib's frame cut to the screen, as our decoder keeps them.
std::vector<uint8_t> cutToScreen(const RefFrame& f, int screenWidth, int screenHeight) {
    // Frames are clipped to the screen. With left 30 and width 20 on a 40-wide screen, 10 columns
    // stay. With left 50, max(0, -10) gives 0 columns and an empty result. Rows are taken from
    // giflib's row-major pixels, each starting at y times the full frame width.
    const int width = std::max(0, std::min(f.width, screenWidth - f.left));
    const int height = std::max(0, std::min(f.height, screenHeight - f.top));
    std::vector<uint8_t> out;
    for (int y = 0; y < height; ++y)
        out.insert(out.end(), f.pixels.begin() + long(y) * f.width,
                   f.pixels.begin() + long(y) * f.width + width);
    return out;
}

// Both decoders must give exactly the expected frame count. The ASSERTs stop the test before any
// indexing past a shorter list.
void expectSameAsGiflib(const Bytes& file, const Decoded& ours, size_t frames) {
    const RefGif ref = giflibDecode(file);
    ASSERT_EQ(ref.frames.size(), frames);
    ASSERT_EQ(ours.frames.size(), frames);
    const auto screens = referenceScreens(ref);
    for (size_t i = 0; i < frames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const GifFrame& f = ours.frames[i];
        EXPECT_EQ(f.left, ref.frames[i].left);
        EXPECT_EQ(f.top, ref.frames[i].top);
        EXPECT_EQ(f.interlaced, ref.frames[i].interlaced);
        EXPECT_EQ(f.disposal, ref.frames[i].disposal);
        EXPECT_EQ(f.delay, ref.frames[i].delay);
        // A frame without transparency is compared as -1, the form the giflib reference uses.
        EXPECT_EQ(f.transparent ? f.transparentIndex : -1, ref.frames[i].transparent);
        EXPECT_TRUE(f.pixels == cutToScreen(ref.frames[i], ref.width, ref.height));
        // Screens are the composed pictures after each frame, so disposal and transparency are
        // compared too, not only the indices.
        EXPECT_TRUE(ours.screens[i] == screens[i]);
    }
}

// A frame recipe at a position, filled with patterned indices below colors, varied by seed.
FrameRecipe frame(int left, int top, int width, int height, int colors, int seed) {
    FrameRecipe f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels = patternPixels(width, height, colors, seed);
    return f;
}

// One frame covering the whole screen, with a global table of colors entries.
GifRecipe still(int width, int height, int colors, int seed = 0) {
    GifRecipe s;
    s.width = width;
    s.height = height;
    s.global = rampPalette(colors, seed);
    s.frames.push_back(frame(0, 0, width, height, colors, seed));
    return s;
}

// A 16-colour global table, background index 3 and loop 0. The loop cases show that 0 gives a loop
// extension that plays for ever.
GifRecipe animation(std::vector<FrameRecipe> frames, int width = 40, int height = 30) {
    GifRecipe s;
    s.width = width;
    s.height = height;
    s.global = rampPalette(16);
    s.background = 3;
    s.loop = 0;
    s.frames = std::move(frames);
    return s;
}

// Adds a graphic control block carrying the disposal, the transparent index and the delay, which
// defaults to 10.
FrameRecipe controlled(FrameRecipe f, int disposal, int transparent, int delay = 10) {
    f.control = true;
    f.disposal = disposal;
    f.transparent = transparent;
    f.delay = delay;
    return f;
}

// A generated file and its name, which also becomes the test name's suffix.
struct Case {
    const char* what;
    GifRecipe recipe;
};

std::vector<Case> cases() {
    std::vector<Case> out;
    out.push_back({"one_frame_global_table", still(64, 48, 16)});
    out.push_back({"two_colours", still(33, 17, 2)});
    out.push_back({"noise_256_colours_fills_table_often", still(300, 200, 256, 1)});
    // Each table has 1 << codeSize colours, so the code size written matches the table.
    for (auto [what, codeSize] : {std::pair{"code_size_3", 3}, std::pair{"code_size_5", 5},
                                  std::pair{"code_size_7", 7}}) {
        GifRecipe s = still(37, 23, 1 << codeSize);
        s.frames[0].codeSize = codeSize;
        out.push_back({what, s});
    }
    {
        // Code size 8 is written for a 4-colour table, so the decoder must not size its codes from
        // the table.
        GifRecipe s = still(40, 30, 4);
        s.frames[0].codeSize = 8;
        out.push_back({"code_size_larger_than_table", s});
    }
    // Heights from 1 to 17 leave some of the four GIF interlace passes short or empty. The passes
    // take every 8th row from 0, every 8th from 4, every 4th from 2 and every 2nd from 1.
    for (int rows : {1, 2, 3, 5, 9, 16, 17}) {
        GifRecipe s = still(11, rows, 8);
        s.frames[0].interlaced = true;
        static const char* names[] = {"interlaced_1_row", "interlaced_2_rows", "interlaced_3_rows",
                                      "interlaced_5_rows", "interlaced_9_rows", "interlaced_16_rows",
                                      "interlaced_17_rows"};
        static const int heights[] = {1, 2, 3, 5, 9, 16, 17};
        // Each heights entry appears once, so each row count adds exactly one case under its
        // matching name.
        for (int i = 0; i < 7; ++i)
            if (heights[i] == rows)
                out.push_back({names[i], s});
    }
    {
        // The local table has 64 entries and the pixels use all 64, so indices above 3 only make
        // sense through the local table.
        GifRecipe s = still(50, 40, 4);
        s.frames[0].local = rampPalette(64, 5);
        s.frames[0].pixels = patternPixels(50, 40, 64, 2);
        out.push_back({"local_table_over_global", s});
    }
    {
        GifRecipe s = still(20, 20, 8);
        s.global.clear();
        s.frames[0].local = rampPalette(8, 9);
        out.push_back({"local_table_without_global", s});
    }
    {
        // Both tables are missing. still sets no local table, and the global one is cleared.
        GifRecipe s = still(20, 20, 4);
        s.global.clear();
        out.push_back({"no_colour_table_at_all", s});
    }
    // A 256-colour noise picture written with clear codes early, deferred until the table is full,
    // or never. This checks the code width changes around each.
    for (auto [what, clears, every] :
         {std::tuple{"early_clear_every_100_codes", Clears::Early, 100},
          std::tuple{"early_clear_every_code", Clears::Early, 1},
          std::tuple{"deferred_clear_after_full_table", Clears::Deferred, 0},
          std::tuple{"full_table_without_clear", Clears::Never, 0}}) {
        GifRecipe s = still(256, 160, 256, 3);
        s.frames[0].clears = clears;
        s.frames[0].clearEvery = every;
        out.push_back({what, s});
    }
    {
        // The image data is split into sub-blocks of one byte each, so codes cross every block
        // boundary.
        GifRecipe s = still(64, 64, 16);
        s.frames[0].subBlock = 1;
        out.push_back({"one_byte_sub_blocks", s});
    }
    {
        // Without an end code, the image must still end at its pixel count or its block
        // terminator.
        GifRecipe s = still(64, 64, 16);
        s.frames[0].endCode = false;
        out.push_back({"no_end_code", s});
    }
    {
        // A comment block is a GIF89a extension, so gif87 is off for it.
        GifRecipe s = still(30, 20, 4);
        s.comment = "made for a test";
        s.gif87 = false;
        out.push_back({"comment_skipped", s});
    }
    {
        GifRecipe s = still(30, 20, 4);
        s.gif87 = true;
        out.push_back({"gif87a", s});
    }
    {
        // Without a trailer the file must still end as End, as the shared test expects.
        GifRecipe s = still(30, 20, 4);
        s.trailer = false;
        out.push_back({"missing_trailer", s});
    }
    // Six frames cycle through disposals 1, 0, 2, 3, 1, 0, most with a transparent index. Frame
    // 4's disposal 3 must bring back what frame 3 left.
    out.push_back({"transparent_frames_each_disposal",
                   animation({controlled(frame(0, 0, 40, 30, 16, 1), 1, -1),
                              controlled(frame(5, 5, 20, 10, 16, 2), 0, 3),
                              controlled(frame(10, 8, 20, 12, 16, 3), 2, 4),
                              controlled(frame(2, 2, 30, 20, 16, 4), 3, 5),
                              controlled(frame(0, 0, 10, 10, 16, 5), 1, 6),
                              controlled(frame(30, 20, 10, 10, 16, 6), 0, -1)})});
    // On the 40 x 30 screen, the frame at 30,25 sized 20 x 10 reaches 10 columns and 5 rows past
    // the edge. The 60 x 45 frame overhangs on both sides.
    out.push_back({"frames_partly_outside_screen",
                   animation({controlled(frame(0, 0, 40, 30, 16, 1), 1, -1),
                              controlled(frame(30, 25, 20, 10, 16, 2), 2, -1),
                              controlled(frame(0, 0, 60, 45, 16, 3), 0, 2)})});
    // A frame at 50,40 lies wholly off the 40 x 30 screen, so its clipped pixels are empty.
    out.push_back({"frame_wholly_outside_screen",
                   animation({controlled(frame(0, 0, 40, 30, 16, 1), 1, -1),
                              controlled(frame(50, 40, 8, 8, 16, 2), 0, -1)})});
    out.push_back({"image_larger_than_screen", animation({frame(0, 0, 80, 50, 16, 7)}, 20, 10)});
    out.push_back({"image_smaller_than_screen", animation({frame(7, 3, 5, 4, 16, 7)}, 20, 10)});
    return out;
}

class GifDecodeVsGiflib : public ::testing::TestWithParam<Case> {};

TEST_P(GifDecodeVsGiflib, SameFramesAndScreens) {
    // Every generated file must decode to End with each frame complete. On failure, the frame's
    // defect text is printed.
    const Bytes file = buildGif(GetParam().recipe);
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.header, GifStatus::Frame);
    EXPECT_EQ(ours.last, GifStatus::End);
    for (const GifFrame& f : ours.frames)
        EXPECT_TRUE(f.complete) << f.defect;
    expectSameAsGiflib(file, ours, GetParam().recipe.frames.size());
}

// Each instance is named by its case's what.
INSTANTIATE_TEST_SUITE_P(Generated, GifDecodeVsGiflib, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.what); });

// Pictures as an ordinary tool writes them.
struct MagickCase {
    // ImageMagick command-line arguments building the picture.
    const char* what;
    std::vector<std::string> arguments; // the output file is added last
};

class GifDecodeMagickVsGiflib : public ::testing::TestWithParam<MagickCase> {};

// The frame count comes from our own decode, and expectSameAsGiflib then requires giflib to find
// the same count. A failed header leaves last at NotGif, so the End check catches it.
TEST_P(GifDecodeMagickVsGiflib, SameFramesAndScreens) {
    TempDir dir;
    std::vector<std::string> arguments = GetParam().arguments;
    arguments.push_back(dir.path("made.gif"));
    ASSERT_TRUE(imageMagick(arguments));
    const Bytes file = readBytes(dir.path("made.gif"));
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.last, GifStatus::End);
    expectSameAsGiflib(file, ours, ours.frames.size());
}

// Files from ImageMagick cover a 256-colour photo-like picture, interlacing, background and
// previous disposals with a loop of 2, and transparency.
INSTANTIATE_TEST_SUITE_P(
    ImageMagick, GifDecodeMagickVsGiflib,
    ::testing::Values(
        MagickCase{"photo_like_plasma", {"-size", "240x160", "plasma:fractal", "-colors", "256"}},
        MagickCase{"interlaced_gradient", {"-size", "90x61", "gradient:red-blue", "-interlace", "GIF"}},
        MagickCase{"animation_with_disposals",
                   {"-delay", "7", "-dispose", "Background", "-size", "50x40", "xc:white",
                    "-size", "20x10", "xc:green", "-dispose", "Previous", "-page", "+10+10",
                    "-size", "15x15", "xc:blue", "-loop", "2"}},
        MagickCase{"transparent_over_checkers",
                   {"-size", "48x48", "pattern:checkerboard", "-transparent", "black"}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GifDecode, FileCutShortKeepsTheFramesBeforeTheCut) {
    // Three frames: a full one, a partial transparent one, and a second full one.
    const Bytes whole = buildGif(animation({controlled(frame(0, 0, 40, 30, 16, 1), 1, -1),
                                            controlled(frame(4, 4, 30, 20, 16, 2), 0, 2),
                                            controlled(frame(0, 0, 40, 30, 16, 3), 0, -1)}));
    const Decoded full = decode(whole);
    ASSERT_EQ(full.frames.size(), 3u);
    // Cuts inside the last image's data, its descriptor, and the extension before it.
    for (size_t keep : {whole.size() - 40, whole.size() - 300, whole.size() - 330}) {
        SCOPED_TRACE("bytes kept " + std::to_string(keep));
        const Bytes cut(whole.begin(), whole.begin() + long(keep));
        const Decoded ours = decode(cut);
        EXPECT_EQ(ours.last, GifStatus::Truncated);
        const RefGif ref = giflibDecode(cut);
        EXPECT_TRUE(ref.failed);
        // Every frame giflib finished is ours too, the same.
        ASSERT_GE(ours.frames.size(), ref.frames.size());
        for (size_t i = 0; i < ref.frames.size(); ++i)
            EXPECT_TRUE(ours.frames[i].pixels == full.frames[i].pixels);
    }
}

TEST(GifDecode, ImageDataCutShortIsMarkedIncomplete) {
    GifRecipe s = still(64, 64, 16);
    Bytes file = buildGif(s);
    // Removing 60 bytes ends the file inside the only image's LZW data. So next returns Truncated
    // with the frame's partial pixels and a defect text.
    file.resize(file.size() - 60); // inside the LZW data
    GifDecoder decoder(file.data(), file.size());
    ASSERT_EQ(decoder.readHeader(), GifStatus::Frame);
    GifFrame f;
    EXPECT_EQ(decoder.next(f), GifStatus::Truncated);
    EXPECT_FALSE(f.complete);
    EXPECT_NE(f.defect.find("image data ends after"), std::string::npos) << f.defect;
    // The decoded part is right, the rest is index 0.
    const std::vector<uint8_t>& want = s.frames[0].pixels;
    size_t same = 0;
    while (same < want.size() && f.pixels[same] == want[same])
        ++same;
    // More than a quarter must match from the start. Up to eight pixels after the first mismatch
    // may hold anything. Everything beyond that must be 0.
    EXPECT_GT(same, want.size() / 4);
    EXPECT_TRUE(std::all_of(f.pixels.begin() + long(same) + 8, f.pixels.end(),
                            [](uint8_t i) { return i == 0; }));
}

TEST(GifDecode, CodeBeyondTheTableEndsTheImageWithItsReport) {
    GifRecipe s = still(16, 16, 4);
    Bytes file = buildGif(s);
    // Code size 2: the codes are 3 bits wide at first; after the clear (4) a 7 is not yet defined.
    const size_t data = file.size() - 1 /*trailer*/ - 1 /*terminator*/;
    // The offset is 13 bytes of header and screen, 12 of the 4-colour table, 10 of the descriptor
    // and 1 code-size byte, giving 36. That is the first sub-block's length byte, so +1 is the
    // first data byte.
    size_t blockStart = 13 + 3 * 4 + 10 + 1; // header, table, descriptor, code size
    ASSERT_LT(blockStart, data);
    // With code size 2, the clear code is 4, the end code is 5 and the first free code is 6. Bits
    // are read from the low end: 0x3C gives 100 (4, clear) and then 111 (7). After a clear, only
    // code 6 could be new, so 7 is undefined.
    file[blockStart + 1] = 0x3C; // bits: clear (100), then 111
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.frames.size(), 1u);
    EXPECT_FALSE(ours.frames[0].complete);
    EXPECT_EQ(ours.frames[0].defect, "7 - 6 GIF Code Over?\n");
    // The broken image is kept with its report, and decoding goes on to End.
    EXPECT_EQ(ours.last, GifStatus::End);
}

TEST(GifDecode, BadCodeSizeIsReportedAndTheFileGoesOn) {
    GifRecipe s = animation({frame(0, 0, 10, 10, 16, 1), frame(0, 0, 10, 10, 16, 2)});
    Bytes file = buildGif(s);
    // The offset is 13 header bytes, a 48-byte table, the 19-byte loop extension and the 10-byte
    // descriptor, giving 90, the first frame's code-size byte. It holds 4 for 16 colours.
    const size_t codeSize = 13 + 3 * 16 + 19 + 10;
    ASSERT_EQ(file[codeSize], 4);
    file[codeSize] = 12;
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.frames.size(), 2u);
    EXPECT_EQ(ours.frames[0].defect, "bad LZW code size 12");
    // The first frame keeps its defect text, and the second frame still decodes complete.
    EXPECT_TRUE(ours.frames[1].complete);
}

struct RefusedCase {
    const char* what;
    GifRecipe recipe;
    vekimage::GifLimits limits;
};

class GifDecodeRefuses : public ::testing::TestWithParam<RefusedCase> {};

// Each case's limits must stop decoding with TooLarge.
TEST_P(GifDecodeRefuses, BeforeTakingMemory) {
    const Decoded ours = decode(buildGif(GetParam().recipe), GetParam().limits);
    EXPECT_EQ(ours.last, GifStatus::TooLarge);
}

// A 1000 x 1000 screen with a 2-colour table and one frame of zero size, so building writes no
// pixels. The test patches the real claim in afterwards.
GifRecipe hugeClaim() {
    // A few bytes claiming a 1000 x 1000 screen and an image of 65535 x 65535 (patched in).
    GifRecipe s;
    s.width = s.height = 1000;
    s.global = rampPalette(2);
    FrameRecipe f;
    f.width = f.height = 0;
    s.frames.push_back(f);
    return s;
}

std::vector<RefusedCase> refusedCases() {
    std::vector<RefusedCase> out;
    {
        // Twenty frames of 40 x 30. One case limits frames to 10. The other caps the total at
        // 12000 pixels, half of the 24000 the frames hold.
        GifRecipe s = animation({});
        for (int i = 0; i < 20; ++i)
            s.frames.push_back(frame(0, 0, 40, 30, 16, i));
        vekimage::GifLimits limits;
        limits.maxFrames = 10;
        out.push_back({"more_frames_than_allowed", s, limits});
        vekimage::GifLimits total;
        total.maxTotalPixels = 40 * 30 * 10;
        out.push_back({"more_pixels_in_all_than_allowed", s, total});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Limits, GifDecodeRefuses, ::testing::ValuesIn(refusedCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(GifDecode, HugeClaimIsRefusedFromTheDescriptor) {
    // The stored size is patched in after building, so no pixels are ever made.
    Bytes file = buildGif(hugeClaim());
    // Header 13 bytes and a 2-colour table of 6 put the 0x2C separator at 19, so the descriptor
    // fields start at 20. Bytes +4 to +7 are width and height, low byte first, and all 0xFF makes
    // each 65535.
    const size_t descriptor = 13 + 6 + 1;
    ASSERT_EQ(file[descriptor - 1], 0x2C);
    file[descriptor + 4] = file[descriptor + 5] = file[descriptor + 6] = file[descriptor + 7] = 0xFF;
    const Decoded ours = decode(file);
    EXPECT_EQ(ours.last, GifStatus::TooLarge);
}

TEST(GifDecode, HugeScreenIsRefusedFromTheHeader) {
    GifRecipe s = hugeClaim();
    // A 65535 x 65535 screen must be refused by readHeader alone, before any frame is read.
    s.width = s.height = 65535;
    const Bytes file = buildGif(s);
    GifDecoder decoder(file.data(), file.size());
    EXPECT_EQ(decoder.readHeader(), GifStatus::TooLarge);
}

TEST(GifDecode, ZeroSizedFrameIsKeptEmpty) {
    GifRecipe s = animation({frame(0, 0, 40, 30, 16, 1)});
    // A recipe with no size given, placed at left 3. The test expects it back as a frame of width
    // 0 with no pixels, and the frame after it must decode complete.
    FrameRecipe empty;
    empty.left = 3;
    s.frames.push_back(empty);
    s.frames.push_back(frame(0, 0, 40, 30, 16, 2));
    const Decoded ours = decode(buildGif(s));
    ASSERT_EQ(ours.frames.size(), 3u);
    EXPECT_EQ(ours.frames[1].width, 0);
    EXPECT_TRUE(ours.frames[1].pixels.empty());
    EXPECT_TRUE(ours.frames[2].complete);
}

struct HeaderCase {
    const char* what;
    Bytes file;
    GifStatus want;
};

class GifDecodeHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(GifDecodeHeader, Result) {
    GifDecoder decoder(GetParam().file.data(), GetParam().file.size());
    EXPECT_EQ(decoder.readHeader(), GetParam().want);
}

// The first n bytes of b.
Bytes prefix(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

// The header cases are: empty, a PNG signature, and a GIF version other than 87a or 89a. Ten bytes
// cut the 13-byte header. A 256-colour table is 768 bytes, so 313 bytes cut it. A whole file gives
// Frame.
INSTANTIATE_TEST_SUITE_P(
    Signatures, GifDecodeHeader,
    ::testing::Values(
        HeaderCase{"empty_file", {}, GifStatus::NotGif},
        HeaderCase{"png_signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0, 0}, GifStatus::NotGif},
        HeaderCase{"gif_other_version", {'G', 'I', 'F', '9', '0', 'a', 1, 0, 1, 0, 0, 0, 0}, GifStatus::NotGif},
        HeaderCase{"short_screen_descriptor", prefix(buildGif(still(4, 4, 4)), 10), GifStatus::BadHeader},
        HeaderCase{"short_global_table", prefix(buildGif(still(4, 4, 256)), 13 + 300), GifStatus::BadHeader},
        HeaderCase{"whole_header", buildGif(still(4, 4, 4)), GifStatus::Frame}),
    [](const auto& info) { return std::string(info.param.what); });

struct LoopCase {
    const char* what;
    GifRecipe recipe;
    bool loopInfo;
    int loopCount;
};

class GifDecodeLoop : public ::testing::TestWithParam<LoopCase> {};

TEST_P(GifDecodeLoop, Info) {
    const Decoded ours = decode(buildGif(GetParam().recipe));
    EXPECT_EQ(ours.loopInfo, GetParam().loopInfo);
    EXPECT_EQ(ours.loopCount, GetParam().loopCount);
}

// std::nullopt builds the file with no loop extension.
GifRecipe withLoop(GifRecipe s, std::optional<int> loop) {
    s.loop = loop;
    return s;
}

// With no extension, one frame reports no loop information. Two frames report information with a
// count of 1. An extension with 0 gives count 0, and one with 5 gives 5.
INSTANTIATE_TEST_SUITE_P(
    Applications, GifDecodeLoop,
    ::testing::Values(
        LoopCase{"one_frame_no_extension", withLoop(still(8, 8, 4), std::nullopt), false, 0},
        LoopCase{"two_frames_no_extension_play_once_more",
                 withLoop(animation({frame(0, 0, 8, 8, 16, 1), frame(0, 0, 8, 8, 16, 2)}), std::nullopt),
                 true, 1},
        LoopCase{"extension_for_ever", withLoop(animation({frame(0, 0, 8, 8, 16, 1)}), 0), true, 0},
        LoopCase{"extension_count_5",
                 withLoop(animation({frame(0, 0, 8, 8, 16, 1), frame(0, 0, 8, 8, 16, 2)}), 5), true, 5}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(GifDecode, OtherApplicationExtensionsAreSkipped) {
    Bytes file = buildGif(still(8, 8, 4));
    // A GIF application block: 0x21 0xFF, an 11-byte identifier, one 3-byte sub-block and the 0
    // terminator. It goes in at 25, after the 13-byte header and the 4-colour table.
    const Bytes xmp = {0x21, 0xFF, 11, 'X', 'M', 'P', ' ', 'D', 'a', 't', 'a', 'X', 'M', 'P',
                       3,    1,    2,  3,   0};
    file.insert(file.begin() + 13 + 12, xmp.begin(), xmp.end());
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.frames.size(), 1u);
    // A foreign application block must be skipped without setting loop information.
    EXPECT_FALSE(ours.loopInfo);
}

TEST(GifDecode, StrayBytesBetweenBlocksArePassedOver) {
    const GifRecipe s = animation({frame(0, 0, 8, 8, 16, 1), frame(0, 0, 8, 8, 16, 2)});
    const Bytes clean = buildGif(s);
    Bytes file = clean;
    const Bytes stray = {0x00, 0x00, 0x7F};
    file.insert(file.end() - 1, stray.begin(), stray.end()); // before the trailer
    // 13 header bytes, a 48-byte table and the 19-byte loop extension give 80, the first image
    // separator. Stray bytes go in there and before the trailer.
    const size_t afterLoop = 13 + 3 * 16 + 19;                // after the application extension
    ASSERT_EQ(file[afterLoop], 0x2C);
    file.insert(file.begin() + long(afterLoop), stray.begin(), stray.end());
    const Decoded want = decode(clean);
    const Decoded ours = decode(file);
    ASSERT_EQ(ours.frames.size(), 2u);
    EXPECT_EQ(ours.last, GifStatus::End);
    // The stray bytes must change no pixels compared with the clean file.
    EXPECT_TRUE(ours.frames[0].pixels == want.frames[0].pixels);
    EXPECT_TRUE(ours.frames[1].pixels == want.frames[1].pixels);
}

TEST(GifDecode, FuzzEntryAnswersForGoodAndBadInput) {
    const Bytes good = buildGif(still(30, 20, 16));
    // The fuzz entry returns 0 for a whole file. It returns VEKGIF_E_FORMAT for half a file and
    // for a null pointer with zero length.
    EXPECT_EQ(vekGifFuzzDecode(good.data(), good.size()), 0);
    EXPECT_EQ(vekGifFuzzDecode(good.data(), good.size() / 2), VEKGIF_E_FORMAT);
    EXPECT_EQ(vekGifFuzzDecode(nullptr, 0), VEKGIF_E_FORMAT);
    // Every prefix and a run of single-byte changes: no crash, always an answer.
    for (size_t n = 0; n < good.size(); n += 7)
        vekGifFuzzDecode(good.data(), n);
    Bytes changed = good;
    // Each byte is XORed with 0xA5 and set back after the call, so every run differs from the good
    // file in one byte. Only the absence of a crash is tested.
    for (size_t i = 0; i < changed.size(); ++i) {
        changed[i] ^= 0xA5;
        vekGifFuzzDecode(changed.data(), changed.size());
        changed[i] ^= 0xA5;
    }
}

} // namespace
