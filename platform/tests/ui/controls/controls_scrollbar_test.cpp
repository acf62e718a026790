// Scroll bars: the numbers behind SetScrollInfo and friends, window bars that come and go with
// the need (and take their room from the client area), presses on arrows, track and thumb
// turned into WM_HSCROLL / WM_VSCROLL in Windows' order, the SCROLLBAR class, ScrollWindowEx.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::pump;

// Tests scroll bar behaviour, both the standalone scroll bar control and the bars a window gets
// from WS_VSCROLL / WS_HSCROLL. The tests set ranges, pages and positions, then read them back or
// drive the bars with clicks, injected mouse input and keys. They compare the scroll notifications
// taken from the fixture's message log, and take() is also called on its own to drop messages from
// earlier steps, so each check sees only what its own action produced. scrolls() reduces the log
// to (code, position) pairs, in the order they arrived, for both orientations.
class ScrollBarTest : public ControlTest {
protected:
    // WM_VSCROLL / WM_HSCROLL the parent got: (code, position).
    std::vector<std::pair<WORD, WORD>> scrolls() {
        std::vector<std::pair<WORD, WORD>> out;
        for (const msgtest::Seen& s : msgtest::log().take()) {
            // LOWORD of wParam is the scroll code and HIWORD the position. For anything other than
            // thumb codes the position is 0, as the expected lists show.
            if (s.message == WM_VSCROLL || s.message == WM_HSCROLL) out.emplace_back(LOWORD(s.wParam), HIWORD(s.wParam));
        }
        return out;
    }
};

TEST_F(ScrollBarTest, ScrollInfoKeepsPageAndPositionInRange) {
    struct Case {
        const char* what;
        SCROLLINFO set;
        int min, max;
        UINT page;
        int pos;
    };
    // SCROLLINFO fields in order: cbSize, fMask, nMin, nMax, nPage, nPos, nTrackPos, and the rows
    // run in sequence on one bar. Position 80 drops to max 50. A page of 11 caps the position at
    // max - page + 1 = 50 - 11 + 1 = 40. A page of 99 is cut to the 51 units of 0..50, leaving
    // position 0. Position 3 rises to the new minimum 10.
    const Case cases[] = {
        {"range and position", {sizeof(SCROLLINFO), SIF_RANGE | SIF_POS, 0, 50, 0, 20, 0}, 0, 50, 0, 20},
        {"position beyond the end stops at it", {sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 80, 0}, 0, 50, 0, 50},
        {"a page lowers the last position", {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 11, 0, 0}, 0, 50, 11, 40},
        {"a page larger than the range is cut", {sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 99, 0, 0}, 0, 50, 51, 0},
        {"position below the start stops at it",
         {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 10, 20, 0, 3, 0}, 10, 20, 0, 10},
    };
    // A vertical bar 16 wide and 120 tall. SB_CTL addresses the control itself rather than a
    // window's own bar.
    HWND bar = make("ScrollBar", SBS_VERT, "", 100, 10, 10, 16, 120);
    for (const Case& c : cases) {
        SetScrollInfo(bar, SB_CTL, &c.set, TRUE);
        SCROLLINFO got{sizeof got, SIF_ALL, 0, 0, 0, 0, 0};
        ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &got)) << c.what;
        EXPECT_EQ(got.nMin, c.min) << c.what;
        EXPECT_EQ(got.nMax, c.max) << c.what;
        EXPECT_EQ(got.nPage, c.page) << c.what;
        EXPECT_EQ(got.nPos, c.pos) << c.what;
    }
    // The table left the position at 10; 15 lies inside the range 10..20.
    EXPECT_EQ(SetScrollPos(bar, SB_CTL, 15, TRUE), 10) << "returns the old position";
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 15);
    int lo = 0, hi = 0;
    EXPECT_TRUE(GetScrollRange(bar, SB_CTL, &lo, &hi));
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 20);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 15);
    SCROLLINFO any{sizeof any, SIF_ALL, 0, 0, 0, 0, 0};
    // 7 matches none of SB_HORZ, SB_VERT or SB_CTL (0, 1, 2), so the call fails.
    EXPECT_FALSE(GetScrollInfo(bar, 7, &any)) << "no such bar";
}

TEST_F(ScrollBarTest, WindowBarsComeAndGoWithTheNeed) {
    HWND w = make("Static", SS_LEFT, "", 100, 10, 10, 200, 100);
    RECT before;
    GetClientRect(w, &before);
    // Range 0..99 is 100 units against a page of 10, more than one page, so the bar must appear.
    SCROLLINFO need{sizeof need, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &need, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) << "shown when there is more than a page";
    RECT with;
    GetClientRect(w, &with);
    EXPECT_EQ(with.right, before.right - GetSystemMetrics(SM_CXVSCROLL)) << "its room comes off the client";
    // Range 0..9 is exactly the 10 units one page holds.
    SCROLLINFO fits{sizeof fits, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &fits, TRUE);
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) << "hidden when all fits";
    fits.fMask |= SIF_DISABLENOSCROLL;
    // The bar is shown again first, so the following call must choose between hiding it and
    // keeping it shown but disabled.
    ShowScrollBar(w, SB_VERT, TRUE);
    SetScrollInfo(w, SB_VERT, &fits, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) << "SIF_DISABLENOSCROLL keeps it";
    ShowScrollBar(w, SB_BOTH, FALSE);
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
    GetClientRect(w, &with);
    // Once both bars are hidden, the client area gets back the full width it had before.
    EXPECT_EQ(with.right, before.right);
}

TEST_F(ScrollBarTest, PressesOnAControlScrollInWindowsOrder) {
    // A 160-pixel bar with range 0..100, page 10 and position 50 puts the thumb in the middle. The
    // y values in the cases rely on landing on the two arrows and on the track on either side of
    // that thumb.
    HWND bar = make("ScrollBar", SBS_VERT, "", 100, 10, 10, 16, 160);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    struct Case {
        const char* what;
        int y;
        std::vector<std::pair<WORD, WORD>> expected;
    };
    const std::vector<Case> cases = {
        {"the up arrow", 5, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
        {"the down arrow", 155, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
        {"the track above the thumb", 20, {{SB_PAGEUP, 0}, {SB_ENDSCROLL, 0}}},
        {"the track below the thumb", 140, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
    };
    for (const Case& c : cases) {
        ctltest::click(bar, 8, c.y);
        EXPECT_EQ(scrolls(), c.expected) << c.what;
    }
    // Drops anything logged by the table. y 80 is the middle of the bar, where the centred thumb
    // sits, so the click presses the thumb and releases it without moving.
    msgtest::log().take();
    ctltest::click(bar, 8, 80);
    // The thumb did not move: no SB_THUMBTRACK, only where it was let go, then the end.
    SCROLLINFO now{sizeof now, SIF_POS, 0, 0, 0, 0, 0};
    // The expected SB_THUMBPOSITION carries the position read back here, so the test doesn't have
    // to work out the thumb's position in pixels. kAll makes the match compare the send kind,
    // wParam and lParam, and lParam holds the bar's handle.
    GetScrollInfo(bar, SB_CTL, &now);
    const unsigned kAll = msgtest::kSent | msgtest::kWParam | msgtest::kLParam;
    expectParent({WM_VSCROLL},
                 {{parent_, WM_VSCROLL, kAll, MAKEWPARAM(SB_THUMBPOSITION, now.nPos), reinterpret_cast<LPARAM>(bar)},
                  {parent_, WM_VSCROLL, kAll, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(bar)}},
                 "a press on the thumb, named by the bar");
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksThenSetsThePosition) {
    HWND bar = make("ScrollBar", SBS_VERT, "", 100, 10, 10, 16, 160);
    // Position 0 puts the thumb at the top of the track, which the press at y 20 is expected to
    // hit.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
    VekTestInjectMouse(bar, WM_LBUTTONDOWN, 8, 20);
    VekTestInjectMouse(bar, WM_MOUSEMOVE, 8, 70);
    VekTestInjectMouse(bar, WM_LBUTTONUP, 8, 70);
    // Pumping delivers the three injected mouse events before the log is read.
    pump();
    auto seen = scrolls();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].first, SB_THUMBTRACK);
    EXPECT_GT(seen[0].second, 20);
    EXPECT_EQ(seen[1].first, SB_THUMBPOSITION);
    EXPECT_EQ(seen[1].second, seen[0].second) << "where the thumb was let go";
    EXPECT_EQ(seen[2].first, SB_ENDSCROLL);
    // parent_ never answers with SetScrollPos, so the position is still the 0 set above.
    EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0) << "the owner sets the position itself";
}

TEST_F(ScrollBarTest, APressOnAWindowBarScrollsThatWindow) {
    // A window of the recording class, so its own WM_VSCROLL messages reach the log, and the
    // s.hwnd == pane filter below can pick them out.
    HWND pane = CreateWindowEx(0, msgtest::recordingClass(), "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 220, 10, 120,
                               100, parent_, nullptr, nullptr, nullptr);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE, 0, 50, 10, 0, 0};
    SetScrollInfo(pane, SB_VERT, &info, TRUE);
    pump();
    msgtest::log().take();
    RECT client;
    GetClientRect(pane, &client);
    // client.right + 8 lies inside the vertical bar, to the right of the client area, and
    // client.bottom - 4 lies near its bottom, on the down arrow.
    ctltest::click(pane, client.right + 8, client.bottom - 4);
    std::vector<WORD> codes;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.hwnd == pane && s.message == WM_VSCROLL) {
            // A scroll bar control puts its own handle in lParam; a window's own bar leaves it 0.
            EXPECT_EQ(s.lParam, 0) << "window bars name no control";
            codes.push_back(LOWORD(s.wParam));
        }
    }
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    POINT onBar{client.right + 8, 40};
    // WM_NCHITTEST takes screen coordinates, so the client point is converted first.
    ClientToScreen(pane, &onBar);
    EXPECT_EQ(SendMessage(pane, WM_NCHITTEST, 0, MAKELPARAM(onBar.x, onBar.y)), HTVSCROLL);
}

TEST_F(ScrollBarTest, ArrowKeysOnAFocusedBar) {
    HWND bar = make("ScrollBar", SBS_HORZ | WS_TABSTOP, "", 100, 10, 10, 160, 16);
    // Focus is needed for the key messages to reach the bar.
    SetFocus(bar);
    msgtest::log().take();
    ctltest::typeKey(bar, VK_RIGHT);
    ctltest::typeKey(bar, VK_HOME);
    // VK_RIGHT gives SB_LINERIGHT and VK_HOME gives SB_LEFT, and each is followed by its own
    // SB_ENDSCROLL.
    EXPECT_EQ(scrolls(), (std::vector<std::pair<WORD, WORD>>{
                             {SB_LINERIGHT, 0}, {SB_ENDSCROLL, 0}, {SB_LEFT, 0}, {SB_ENDSCROLL, 0}}));
}

TEST_F(ScrollBarTest, ScrollWindowExMovesPixelsAndReportsWhatItUncovered) {
    // SS_BLACKRECT paints the whole 100x100 client black.
    HWND w = make("Static", SS_BLACKRECT, "", 100, 10, 10, 100, 100);
    UpdateWindow(w);
    HDC dc = GetDC(w);
    RECT top{0, 0, 100, 10};
    // Paints a white band over rows 0..9 straight onto the window's DC.
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(w, dc);
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    RECT uncovered{};
    // Scrolls the content 20 pixels down, with no scroll or clip rectangle and flags 0. The band
    // at rows 0..9 moves to rows 20..29, and the uncovered strip is rows 0..19 across the full
    // width.
    int kind = ScrollWindowEx(w, 0, 20, nullptr, nullptr, update, &uncovered, 0);
    EXPECT_EQ(kind, SIMPLEREGION);
    EXPECT_EQ(uncovered.top, 0);
    EXPECT_EQ(uncovered.bottom, 20);
    EXPECT_EQ(uncovered.right, 100);
    dc = GetDC(w);
    EXPECT_EQ(GetPixel(dc, 50, 25), RGB(255, 255, 255)) << "the white band moved down by 20";
    ReleaseDC(w, dc);
    DeleteObject(update);
    // A null window makes the call fail with ERROR.
    EXPECT_EQ(ScrollWindowEx(nullptr, 0, 1, nullptr, nullptr, nullptr, nullptr, 0), ERROR);
}

} // namespace
