// Playing a loaded GIF on the layer's manual clock: which frame is due after how much time, when
// the passes end, and what the update and the redraw leave on the target.
#include "image_test.h"
#include "vekimage.h"

#include <vektest.h>

#include <gtest/gtest.h>

using namespace imagetest;

namespace {

// Every frame here has a control block with a delay and a 16-colour pattern. A transparent value
// of -1 writes no transparency flag.
FrameRecipe frame(int left, int top, int width, int height, int seed, int delay, int disposal = 0,
                int transparent = -1) {
    FrameRecipe f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels = patternPixels(width, height, 16, seed);
    f.control = true;
    f.delay = delay;
    f.disposal = disposal;
    f.transparent = transparent;
    return f;
}

// A 40x30 screen, a 16-colour ramp and background index 9. An empty `loop` writes no NETSCAPE
// block.
GifRecipe animation(std::vector<FrameRecipe> frames, std::optional<int> loop) {
    GifRecipe s;
    s.width = 40;
    s.height = 30;
    s.global = rampPalette(16);
    s.background = 9;
    s.loop = loop;
    s.frames = std::move(frames);
    return s;
}

class GifPlay : public ::testing::Test {
protected:
    // The manual clock starts before the load, so all timing moves only through
    // VekTestClockAdvance. TearDown cleans first and only then gives the clock back.
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override {
        vekGifClean(&gif, TRUE);
        VekTestClockManual(FALSE);
    }

    void load(const GifRecipe& recipe) {
        // The bytes are kept so that giflib decodes exactly the file the loader read.
        file = buildGif(recipe);
        const std::string path = dir.write("anim.gif", file);
        ASSERT_TRUE(vekGifLoadAsync(path.c_str(), &gif, THREAD_PRIORITY_IDLE, 0, 0, window.hwnd()));
        window.waitFor(WM_VEKGIF_DONE);
        ASSERT_TRUE(gif.bLoadFinished);
    }

    // The target's area at (x, y) against a screen of the reference.
    void expectScreen(const DibCanvas& canvas, int x, int y, const std::vector<Rgb>& screen) {
        // Counts mismatches over the whole gif screen, where `screen` is row-major with nWidth
        // entries per row. A single EXPECT then reports the total instead of one failure per
        // pixel.
        int wrong = 0;
        for (int row = 0; row < gif.nHeight; ++row)
            for (int col = 0; col < gif.nWidth; ++col)
                if (canvas.pixel(x + col, y + row) != colorRef(screen[size_t(row) * gif.nWidth + col]))
                    ++wrong;
        EXPECT_EQ(wrong, 0);
    }

    TempDir dir;
    LoaderWindow window;
    VEK_GIF gif = {};
    Bytes file;
};

struct Step {
    DWORD advance; // ms before the update
    BOOL result;
    int current;   // frame due afterwards
};

struct TimingCase {
    const char* what;
    GifRecipe recipe;
    std::vector<Step> steps;
};

std::vector<TimingCase> timingCases() {
    const auto two = [](std::optional<int> loop) {
        return animation({frame(0, 0, 40, 30, 1, 10), frame(0, 0, 40, 30, 2, 10)}, loop);
    };
    std::vector<TimingCase> out;
    // The delays 10, 20 and 30 hold for 100, 200 and 300 ms. After 99 ms frame 0 is still shown,
    // and one more millisecond makes frame 1 due.
    out.push_back({"each_frame_stays_its_delay",
                   animation({frame(0, 0, 40, 30, 1, 10), frame(0, 0, 40, 30, 2, 20),
                              frame(0, 0, 40, 30, 3, 30)},
                             0),
                   {{0, 0, 0}, {99, 0, 0}, {1, 0, 1}, {199, 0, 1}, {1, 0, 2}, {299, 0, 2}, {1, 0, 0}}});
    // A 1000 ms gap still moves only one frame forward. An update with no time passed keeps it
    // there.
    out.push_back({"late_update_moves_one_frame", two(0), {{0, 0, 0}, {1000, 0, 1}, {0, 0, 1}}});
    // Without a loop block the two frames play twice: 0, 1, 0, 1. The next update returns TRUE and
    // stays on frame 1, and so does every later one.
    out.push_back({"two_frames_without_extension_play_twice",
                   two(std::nullopt),
                   {{0, 0, 0}, {100, 0, 1}, {100, 0, 0}, {100, 0, 1}, {100, 1, 1}, {100, 1, 1}}});
    // A loop count of 2 gives three passes (six frame showings) before the update returns TRUE on
    // the last frame.
    out.push_back({"loop_count_2_plays_three_passes",
                   two(2),
                   {{0, 0, 0}, {100, 0, 1}, {100, 0, 0}, {100, 0, 1}, {100, 0, 0}, {100, 0, 1},
                    {100, 1, 1}}});
    {
        // Fifty updates 100 ms apart alternate between 1 and 0 and never return TRUE.
        std::vector<Step> steps{{0, 0, 0}};
        for (int i = 1; i <= 50; ++i)
            steps.push_back({100, 0, i % 2});
        out.push_back({"loop_count_0_plays_for_ever", two(0), steps});
    }
    // A single frame stays current however much time passes, and the update never reports an end.
    out.push_back({"one_frame_never_advances",
                   animation({frame(0, 0, 40, 30, 1, 10)}, std::nullopt),
                   {{0, 0, 0}, {100, 0, 0}, {5000, 0, 0}}});
    // With zero delays every update moves one frame forward, even when the clock has not moved.
    out.push_back({"zero_delay_advances_every_update",
                   animation({frame(0, 0, 40, 30, 1, 0), frame(0, 0, 40, 30, 2, 0)}, 0),
                   {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}}});
    return out;
}

class GifPlayTiming : public GifPlay, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(GifPlayTiming, DueFrame) {
    load(GetParam().recipe);
    DibCanvas canvas(40, 30, 32);
    int index = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(index++));
        // A step with no advance skips the clock call, but the update still runs.
        if (step.advance)
            VekTestClockAdvance(step.advance);
        EXPECT_EQ(vekGifUpdate(canvas.dc(), 0, 0, &gif), step.result);
        EXPECT_EQ(gif.nCurrentFrame, step.current);
    }
}

INSTANTIATE_TEST_SUITE_P(Clock, GifPlayTiming, ::testing::ValuesIn(timingCases()),
                         [](const auto& info) { return std::string(info.param.what); });

// Six frames of 100 ms each with disposals 1, 0, 2, 3, 1 and 0. Frames 1 to 4 have transparent
// indices 3 to 6, and the animation loops for ever.
GifRecipe everyDisposal() {
    return animation({frame(0, 0, 40, 30, 1, 10, 1), frame(5, 5, 20, 10, 2, 10, 0, 3),
                      frame(10, 8, 20, 12, 3, 10, 2, 4), frame(2, 2, 30, 20, 4, 10, 3, 5),
                      frame(0, 0, 10, 10, 5, 10, 1, 6), frame(30, 20, 10, 10, 6, 10, 0)},
                     0);
}

TEST_F(GifPlay, UpdatesShowTheScreensGiflibsFramesMake) {
    load(everyDisposal());
    // referenceScreens builds the expected full screen after each of giflib's decoded frames.
    const auto screens = referenceScreens(giflibDecode(file));
    ASSERT_EQ(screens.size(), 6u);
    // Drawn at an offset inside a larger target that starts in the background colour.
    DibCanvas canvas(60, 50, 32);
    // The 60x50 target is filled with the background first, and the first update draws frame 0 at
    // (7, 9).
    canvas.fill(gif.crBackground);
    vekGifUpdate(canvas.dc(), 7, 9, &gif);
    for (size_t i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_EQ(gif.nCurrentFrame, int(i));
        expectScreen(canvas, 7, 9, screens[i]);
        VekTestClockAdvance(100);
        vekGifUpdate(canvas.dc(), 7, 9, &gif);
    }
    // The picture covers columns 7 to 46 and rows 9 to 38. (6, 9) lies just left of it and (47,
    // 39) just past its corner, so both must keep the background.
    EXPECT_EQ(canvas.pixel(6, 9), gif.crBackground);
    EXPECT_EQ(canvas.pixel(47, 39), gif.crBackground);
}

TEST_F(GifPlay, RedrawRepaintsTheScreenOfTheCurrentFrame) {
    load(everyDisposal());
    const auto screens = referenceScreens(giflibDecode(file));
    DibCanvas playing(40, 30, 32);
    vekGifUpdate(playing.dc(), 0, 0, &gif);
    for (size_t i = 0; i < screens.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        // Each frame gets a fresh target, so the redraw must paint the whole screen of the current
        // frame, not just that frame's rectangle.
        DibCanvas covered(50, 40, 32);
        covered.fill(gif.crBackground);
        EXPECT_TRUE(vekGifRedraw(covered.dc(), 4, 3, &gif));
        expectScreen(covered, 4, 3, screens[i]);
        VekTestClockAdvance(100);
        vekGifUpdate(playing.dc(), 0, 0, &gif);
    }
}

TEST_F(GifPlay, TransparentPixelsLeaveTheTargetVisible) {
    GifRecipe s = animation({frame(0, 0, 40, 30, 1, 10, 0, 7)}, std::nullopt);
    load(s);
    const COLORREF behind = RGB(1, 2, 3);
    DibCanvas canvas(40, 30, 32);
    // An uncommon colour behind the picture, so a transparent pixel that leaks another colour is
    // easy to spot.
    canvas.fill(behind);
    vekGifUpdate(canvas.dc(), 0, 0, &gif);
    int seen = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const uint8_t index = s.frames[0].pixels[size_t(y) * 40 + x];
            const COLORREF want = index == 7 ? behind : colorRef(s.global[index]);
            seen += index == 7;
            ASSERT_EQ(canvas.pixel(x, y), want) << x << "," << y;
        }
    // Makes sure the pattern really contains index 7, so the transparency check did not pass on
    // nothing.
    EXPECT_GT(seen, 0);
}

TEST_F(GifPlay, NothingIsDrawnBeforeTheLoadHasFinished) {
    VEK_GIF empty = {};
    DibCanvas canvas(10, 10, 32);
    canvas.fill(RGB(9, 9, 9));
    // A zeroed record never finished loading, so both calls return FALSE and the target keeps its
    // fill.
    EXPECT_FALSE(vekGifUpdate(canvas.dc(), 0, 0, &empty));
    EXPECT_FALSE(vekGifRedraw(canvas.dc(), 0, 0, &empty));
    EXPECT_EQ(canvas.pixel(5, 5), RGB(9, 9, 9));
}

} // namespace
