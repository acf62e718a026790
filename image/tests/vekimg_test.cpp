// The vekimg tool as people and scripts run it: its frame list, its BMP frames against giflib's
// and libjpeg's pictures, and its answers for broken files and wrong calls.
#include "image_test.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace imagetest;

namespace {

// Fills the frame with 16-colour pattern pixels and sets `control`, so delay, disposal and
// transparency are always written.
FrameRecipe frame(int left, int top, int width, int height, int seed, int delay, int disposal,
                int transparent) {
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

// Four frames on a 40x30 screen. They cover disposals 1, 2, 3 and 0, a transparent index in two
// frames, and an interlaced frame at (30, 20) that reaches past the screen edge.
GifRecipe animation() {
    GifRecipe s;
    s.width = 40;
    s.height = 30;
    s.global = rampPalette(16);
    s.background = 4;
    s.loop = 0;
    s.frames = {frame(0, 0, 40, 30, 1, 10, 1, -1), frame(5, 5, 20, 10, 2, 25, 2, 3),
                frame(30, 20, 20, 20, 3, 7, 3, 5), frame(1, 2, 8, 8, 4, 0, 0, -1)};
    s.frames[2].interlaced = true;
    return s;
}

// Reads the whole file as text; a missing file gives an empty string.
std::string text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
}

class Vekimg : public ::testing::Test {
protected:
    // Output and error go to fixed files in the test folder, so each run overwrites the previous
    // run's text.
    int run(const std::vector<std::string>& arguments) {
        return runProgram(VEKIMG_PATH, arguments, dir.path("out.txt"), dir.path("err.txt"));
    }
    std::string out() const { return text(dir.path("out.txt")); }
    std::string err() const { return text(dir.path("err.txt")); }

    TempDir dir;
};

// One line per frame: index, left, top, width, height, delay, disposal and transparent index.
// Frame 2 is stored as 20x20 at (30, 20) but listed as 10x10, cut to the 40x30 screen. Each delay
// is listed at ten times its stored value, so 10 becomes 100.
TEST_F(Vekimg, InfoListsEveryFrame) {
    const std::string path = dir.write("anim.gif", buildGif(animation()));
    EXPECT_EQ(run({"--info", path}), 0);
    EXPECT_EQ(out(), "0 0 0 40 30 100 1 -1\n"
                     "1 5 5 20 10 250 2 3\n"
                     "2 30 20 10 10 70 3 5\n"
                     "3 1 2 8 8 0 0 -1\n"
                     "frames 4\n");
    EXPECT_EQ(err(), "");
}

// Each BMP, named prefix, '-', index and '.bmp', must be the whole 40x30 screen and equal giflib's
// composed screen pixel for pixel.
TEST_F(Vekimg, BmpFramesAreGiflibsScreens) {
    const Bytes file = buildGif(animation());
    const std::string path = dir.write("anim.gif", file);
    EXPECT_EQ(run({"--bmp", dir.path("shot"), path}), 0);
    const auto screens = referenceScreens(giflibDecode(file));
    ASSERT_EQ(screens.size(), 4u);
    for (size_t i = 0; i < screens.size(); ++i) {
        int width = 0, height = 0;
        const auto pixels = readBmp24(dir.path("shot-" + std::to_string(i) + ".bmp"), &width, &height);
        EXPECT_EQ(width, 40);
        EXPECT_EQ(height, 30);
        EXPECT_TRUE(pixels == screens[i]) << "frame " << i;
    }
}

// An odd size such as 61x47 makes BMP rows need padding. The tool's BMP must equal libjpeg's
// decode exactly, and a JPEG must be listed as one frame with delay 0, disposal 0 and no
// transparent index.
TEST_F(Vekimg, BmpOfAJpegIsLibjpegsPicture) {
    const std::string path = dir.path("photo.jpg");
    ASSERT_TRUE(imageMagick({"-size", "61x47", "plasma:fractal", path}));
    EXPECT_EQ(run({"--bmp", dir.path("jpeg"), path}), 0);
    int width = 0, height = 0, bmpWidth = 0, bmpHeight = 0;
    const auto want = libjpegDecode(path, &width, &height);
    const auto got = readBmp24(dir.path("jpeg-0.bmp"), &bmpWidth, &bmpHeight);
    EXPECT_EQ(bmpWidth, width);
    EXPECT_EQ(bmpHeight, height);
    EXPECT_TRUE(got == want);
    EXPECT_EQ(run({"--info", path}), 0);
    EXPECT_EQ(out(), "0 0 0 61 47 0 0 -1\nframes 1\n");
}

// Frames decoded before the cut must still be written as BMPs, with no fourth file, while the tool
// exits 1 and reports the count.
TEST_F(Vekimg, CutFileWritesTheWholeFramesAndFails) {
    Bytes file = buildGif(animation());
    file.resize(file.size() - 40); // inside the last frame
    const std::string path = dir.write("cut.gif", file);
    EXPECT_EQ(run({"--bmp", dir.path("cut"), path}), 1);
    EXPECT_EQ(err(), "vekimg: " + path + ": file ends inside a block (after 3 frames)\n");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(readBmp24(dir.path("cut-" + std::to_string(i) + ".bmp")).empty()) << i;
    EXPECT_TRUE(readBmp24(dir.path("cut-3.bmp")).empty());
}

// "PREFIX" in `arguments` becomes a path in the test folder.
struct Refusal {
    const char* what;
    std::vector<std::string> arguments; // "FILE" stands for a file of `content`
    std::string content;
    int exitCode;
    std::string error; // "@FILE@" stands for the file's path
};

class VekimgRefuses : public Vekimg, public ::testing::WithParamInterface<Refusal> {};

TEST_P(VekimgRefuses, WithAClearLine) {
    // Empty content picks a path that is never written, which is how the missing-file case is
    // made.
    const std::string file = GetParam().content.empty()
                                 ? dir.path("absent.gif")
                                 : dir.write("input", Bytes(GetParam().content.begin(), GetParam().content.end()));
    std::vector<std::string> arguments;
    for (const std::string& a : GetParam().arguments)
        arguments.push_back(a == "FILE" ? file : a == "PREFIX" ? dir.path("p") : a);
    EXPECT_EQ(run(arguments), GetParam().exitCode);
    std::string want = GetParam().error;
    // Only the first "@FILE@" is replaced.
    if (const size_t at = want.find("@FILE@"); at != std::string::npos)
        want.replace(at, 6, file);
    EXPECT_EQ(err(), want);
}

// Wrong calls exit 2 and print the usage text. Problems with a file exit 1, and the message names
// the file's path. The "GIF90a" case has the GIF signature but another version. The broken JPEG is
// four bytes: enough to be taken as a JPEG, not enough to be read.
INSTANTIATE_TEST_SUITE_P(
    Calls, VekimgRefuses,
    ::testing::Values(
        Refusal{"no_arguments", {}, "", 2, "usage: vekimg --info FILE\n       vekimg --bmp PREFIX FILE\n"},
        Refusal{"unknown_option", {"--png", "FILE"}, "x", 2,
                "usage: vekimg --info FILE\n       vekimg --bmp PREFIX FILE\n"},
        Refusal{"missing_file", {"--info", "FILE"}, "", 1, "vekimg: @FILE@: cannot open the file\n"},
        Refusal{"neither_gif_nor_jpeg", {"--info", "FILE"}, "hello", 1,
                "vekimg: @FILE@: neither a GIF nor a JPEG file\n"},
        Refusal{"gif_with_other_version", {"--info", "FILE"}, "GIF90a......", 1,
                "vekimg: @FILE@: not a GIF file\n"},
        Refusal{"broken_jpeg", {"--bmp", "PREFIX", "FILE"}, "\xFF\xD8\xFF\xE0", 1,
                "vekimg: @FILE@: not a readable JPEG file\n"}),
    [](const auto& info) { return std::string(info.param.what); });

} // namespace
