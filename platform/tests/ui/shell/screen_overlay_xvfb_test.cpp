// The screen DC on a real X server: a focus rectangle drawn on GetDC(NULL) is seen above the
// windows, as an outline dragged across them is, and drawing it again takes it away. Skipped when
// Xvfb, openbox or trayer cannot run here. VEK2_TEST_PICTURES keeps the screenshot.
#include "support/xvfb_session.h"

#include "vektest_support.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

constexpr uint32_t kGreen = 0x00A000;
constexpr uint32_t kWhite = 0xFFFFFF;

void drawOutline(const RECT& rect) {
    HDC screen = GetDC(nullptr);
    DrawFocusRect(screen, &rect);
    ReleaseDC(nullptr, screen);
}

TEST(ScreenOverlayXvfbTest, OutlineOnTheScreenDcIsSeenAboveWindowsAndDrawingItAgainRemovesIt) {
    xvfbtest::Desktop* desktop = xvfbtest::sharedDesktop();
    if (!desktop) GTEST_SKIP() << "no Xvfb desktop with openbox and trayer here";
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "VekOverlayBack";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0xA0, 0));
    ASSERT_TRUE(RegisterClass(&wc));
    HWND back = CreateWindowEx(0, "VekOverlayBack", "VekOverlayBack", WS_POPUP | WS_VISIBLE, 100,
                               100, 240, 180, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(back);
    ASSERT_TRUE(xvfbtest::pumpUntil([&] { return desktop->screenPixel(200, 200) == kGreen; }))
        << "the window behind never showed";

    const RECT outline{120, 120, 260, 220};
    drawOutline(outline);
    // Every other pixel of the frame is inverted, starting at its corner.
    ASSERT_TRUE(xvfbtest::pumpUntil([&] { return desktop->screenPixel(120, 120) == kWhite; }))
        << "the outline never showed";
    EXPECT_EQ(desktop->screenPixel(122, 120), kWhite) << "a dot of the top edge";
    EXPECT_EQ(desktop->screenPixel(121, 120), kGreen) << "between the dots: the window below";
    EXPECT_EQ(desktop->screenPixel(259, 219), kWhite) << "the far corner";
    EXPECT_EQ(desktop->screenPixel(190, 170), kGreen) << "the inside stays the window's";

    vektest::TempFolder folder("vek2-overlay");
    std::string keep = vektest::environment("VEK2_TEST_PICTURES");
    std::string png = (keep.empty() ? folder.path().string() : keep) + "/screen_outline.png";
    int rc = xvfbtest::runScript("import -window root '" + png + "'", [] { return true; });
    EXPECT_EQ(rc, 0) << "screenshot with ImageMagick";
    RecordProperty("picture", png);

    drawOutline(outline);
    EXPECT_TRUE(xvfbtest::pumpUntil([&] { return desktop->screenPixel(120, 120) == kGreen; }))
        << "the second drawing should have taken the outline away";
    DestroyWindow(back);
}

} // namespace
