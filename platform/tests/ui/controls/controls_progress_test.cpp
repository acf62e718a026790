// msctls_progress32: range, position, steps that wrap, colours, and what the bar shows.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;

// Tests the progress bar control through its messages, then through what it paints. The first test
// runs a table in order against one bar: each row sends a message, checks its return value, and
// then checks the position PBM_GETPOS reports, so every row starts from the state the row before
// it left. The second test sets bar and background colours and reads pixels on both sides of the
// filled part. The bar helper makes a 202x20 bar with ID 100 at (10, 10) through the fixture's
// make, smooth unless another style is given.
class ProgressTest : public ControlTest {
protected:
    HWND bar(DWORD style = PBS_SMOOTH) { return make(PROGRESS_CLASS, style, "", 100, 10, 10, 202, 20); }
};

TEST_F(ProgressTest, MessagesMoveThePositionWithinTheRange) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        LRESULT answer; // what the message returns
        int pos;        // PBM_GETPOS after it
    };
    // Trace of the table: SETPOS returns the old position and clamps the new one to 0..100 (500
    // becomes 100, -5 becomes 0). The old step size is 10. Steps of 30 go 0, 30, 60, 90; the next
    // gives 120, which wraps by the range size to 20. The range messages return the old range
    // packed as MAKELONG(low, high). Position 20 fits both new ranges, and 70000 needs the 32-bit
    // range 0..100000.
    const Case cases[] = {
        {"set position", PBM_SETPOS, 40, 0, 0, 40},
        {"move by a delta", PBM_DELTAPOS, 15, 0, 40, 55},
        {"past the top stops there", PBM_SETPOS, 500, 0, 55, 100},
        {"below the bottom stops there", PBM_SETPOS, static_cast<WPARAM>(-5), 0, 100, 0},
        {"step size returns the old one", PBM_SETSTEP, 30, 0, 10, 0},
        {"step", PBM_STEPIT, 0, 0, 0, 30},
        {"step again", PBM_STEPIT, 0, 0, 30, 60},
        {"step to the top", PBM_STEPIT, 0, 0, 60, 90},
        {"a step past the top starts over", PBM_STEPIT, 0, 0, 90, 20},
        {"a 16-bit range returns the old one", PBM_SETRANGE, 0, MAKELPARAM(10, 50), MAKELONG(0, 100), 20},
        {"a 32-bit range", PBM_SETRANGE32, 0, 100000, MAKELONG(10, 50), 20},
        {"positions beyond 16 bits", PBM_SETPOS, 70000, 0, 20, 70000},
    };
    HWND b = bar();
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(b, c.message, c.wParam, c.lParam), c.answer) << c.what;
        EXPECT_EQ(SendMessage(b, PBM_GETPOS, 0, 0), c.pos) << c.what;
    }
    PBRANGE range{};
    // With TRUE the message fills PBRANGE and returns the low limit, which is 0 because the 32-bit
    // range was set with wParam 0. With FALSE it returns the high limit.
    EXPECT_EQ(SendMessage(b, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 100000);
    EXPECT_EQ(SendMessage(b, PBM_GETRANGE, FALSE, 0), 100000);
}

TEST_F(ProgressTest, TheBarShowsThePositionInItsColours) {
    HWND b = bar();
    // Returns the previous bar colour, which is CLR_DEFAULT because none was set before.
    EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, PBM_SETBARCOLOR, 0, RGB(0, 128, 0))), CLR_DEFAULT);
    SendMessage(b, PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
    SendMessage(b, PBM_SETPOS, 50, 0);
    UpdateWindow(b);
    HDC dc = GetDC(b);
    // Position 50 of the default 0..100 range fills about the left half of the 202-pixel bar. So x
    // 20 lies in the filled part and x 180 in the empty part.
    EXPECT_EQ(GetPixel(dc, 20, 10), RGB(0, 128, 0)) << "filled up to the middle";
    EXPECT_EQ(GetPixel(dc, 180, 10), RGB(255, 255, 255)) << "empty beyond it";
    ReleaseDC(b, dc);
}

} // namespace
