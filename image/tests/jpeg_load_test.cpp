// Loading a JPEG on its thread: the picture equals libjpeg's own decoding, and failures post their
// reason without leaving files behind.
#include "image_test.h"
#include "vekimage.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace imagetest;

namespace {

class JpegLoad : public ::testing::Test {
protected:
    // Cleans the record after every test, including one that stopped on a failed assertion.
    void TearDown() override { vekJPGClean(&jpg); }

    const std::vector<LoaderWindow::Posted>& load(const std::string& path, UINT until) {
        // The window comes before the record here, unlike the GIF call. An EXPECT lets the test go
        // on to the wait even when the start fails.
        EXPECT_TRUE(vekJPGLoadAsync(path.c_str(), window.hwnd(), &jpg, THREAD_PRIORITY_IDLE));
        return window.waitFor(until);
    }

    TempDir dir;
    LoaderWindow window;
    VEK_JPG jpg = {};
};

struct PictureCase {
    const char* what;
    std::vector<std::string> arguments; // ImageMagick's; the output file is added last
};

class JpegLoadPicture : public JpegLoad, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(JpegLoadPicture, SameAsLibjpeg) {
    std::vector<std::string> arguments = GetParam().arguments;
    const std::string path = dir.path("picture.jpg");
    arguments.push_back(path);
    // ImageMagick writes the picture to `path`, which was added as its last argument.
    ASSERT_TRUE(imageMagick(arguments));
    const auto& posted = load(path, WM_VEKJPG_LOADED);
    // Success posts exactly one LOADED message, with wParam 0 and lParam 0.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, 0u);
    EXPECT_EQ(posted[0].lParam, 0);
    EXPECT_TRUE(jpg.bLoaded);
    ASSERT_NE(jpg.hBitmap, nullptr);

    int width = 0, height = 0;
    // The expected pixels are libjpeg's own decoding of the same file, row-major at the size
    // libjpeg reports.
    const std::vector<Rgb> want = libjpegDecode(path, &width, &height);
    BITMAP bm = {};
    GetObject(jpg.hBitmap, sizeof bm, &bm);
    ASSERT_EQ(bm.bmWidth, width);
    ASSERT_EQ(bm.bmHeight, height);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, jpg.hBitmap);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += GetPixel(dc, x, y) != colorRef(want[size_t(y) * width + x]);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    ImageMagick, JpegLoadPicture,
    ::testing::Values(
        PictureCase{"colour_baseline", {"-size", "123x77", "plasma:fractal", "-quality", "85"}},
        PictureCase{"grey", {"-size", "64x40", "gradient:black-white", "-colorspace", "Gray"}},
        PictureCase{"progressive", {"-size", "90x60", "plasma:fractal", "-interlace", "JPEG"}},
        PictureCase{"odd_size_subsampled", {"-size", "33x17", "plasma:fractal", "-sampling-factor", "2x2"}}),
    [](const auto& info) { return std::string(info.param.what); });

// The headers of a progressive picture of 35656 x 18703 pixels, and no scan data: starting its
// decoding would take gigabytes before the first scan line.
std::string hugeProgressiveHeaders() {
    // Each piece is built with an explicit length, so the embedded zero bytes stay in the string.
    std::string bytes("\xFF\xD8", 2);
    bytes += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    bytes += std::string("\xFF\xC2\x00\x11\x08\x49\x0F\x8B\x48\x03"
                         "\x01\x22\x00\x02\x11\x00\x03\x11\x00", 19);
    bytes += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 14);
    return bytes + "\xFF\xD9";
}

struct FailureCase {
    const char* what;
    // An empty string cannot stand for an empty file: it means nothing is written at all.
    std::string content; // empty: no file
    WPARAM reason;
};

class JpegLoadFails : public JpegLoad, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JpegLoadFails, PostsTheReasonAndLeavesNoFile) {
    const std::string path = GetParam().content.empty()
                                 ? dir.path("absent.jpg")
                                 : dir.write("bad.jpg", Bytes(GetParam().content.begin(), GetParam().content.end()));
    // The directory's names are taken before the load and compared afterwards, so a failed load
    // must leave no new file behind.
    const auto before = dir.names();
    const auto& posted = load(path, WM_VEKJPG_FAILED);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, GetParam().reason);
    // A failure carries the record's address in lParam, while success carries 0.
    EXPECT_EQ(posted[0].lParam, (LPARAM)&jpg);
    EXPECT_FALSE(jpg.bLoaded);
    EXPECT_EQ(jpg.hBitmap, nullptr);
    EXPECT_EQ(dir.names(), before);
}

INSTANTIATE_TEST_SUITE_P(Files, JpegLoadFails,
                         ::testing::Values(FailureCase{"missing_file", "", VEKJPG_E_OPEN},
                                           FailureCase{"not_a_jpeg", "GIF89a and then nothing", VEKJPG_E_DECODE},
                                           FailureCase{"jpeg_marker_only", "\xFF\xD8\xFF", VEKJPG_E_DECODE},
                                           FailureCase{"huge_progressive_picture", hugeProgressiveHeaders(),
                                                       VEKJPG_E_BITMAP}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(JpegLoad, CleanFreesTheBitmapAndIsSafeOnNull) {
    const std::string path = dir.path("small.jpg");
    ASSERT_TRUE(imageMagick({"-size", "8x8", "xc:red", path}));
    load(path, WM_VEKJPG_LOADED);
    const HBITMAP bitmap = jpg.hBitmap;
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(vekJPGClean(&jpg));
    // After the clean the old handle no longer names a GDI object, and both pointers in the record
    // are null.
    EXPECT_EQ(GetObjectType(bitmap), 0u);
    EXPECT_EQ(jpg.hBitmap, nullptr);
    EXPECT_EQ(jpg.szPath, nullptr);
    EXPECT_FALSE(vekJPGClean(nullptr));
}

TEST_F(JpegLoad, CleanRightAfterTheStartWaitsForTheLoad) {
    const std::string path = dir.path("large.jpg");
    ASSERT_TRUE(imageMagick({"-size", "1200x900", "plasma:fractal", path}));
    // Three times over, a large load is started and cleaned at once. The clean must wait for the
    // thread and zero the record, so the next start can use it again.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(vekJPGLoadAsync(path.c_str(), window.hwnd(), &jpg, THREAD_PRIORITY_IDLE));
        EXPECT_TRUE(vekJPGClean(&jpg));
        const VEK_JPG zero = {};
        EXPECT_EQ(std::memcmp(&jpg, &zero, sizeof jpg), 0);
    }
}

} // namespace
