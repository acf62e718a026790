// The STATIC class: text alignment, images, SS_NOTIFY clicks, transparency to the mouse, colours.
#include "support/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::pump;

// Tests the STATIC control: text alignment, judged from which pixel columns hold ink, plus hit
// testing, click and disable notifications, background colour taken from the parent, image round
// trips and owner drawing. ctltest::parentReply holds a callback that parent_ consults. The
// callback returns a value for the messages it wants to answer and std::nullopt for the rest, and
// each test that sets it clears it again before it ends.
class StaticTest : public ControlTest {};

// The columns a static's text covers, found from the pixels that differ from the background.
std::pair<int, int> inkColumns(HWND hwnd) {
    // Paints first so the pixels read below hold the text.
    UpdateWindow(hwnd);
    RECT client;
    GetClientRect(hwnd, &client);
    HDC dc = GetDC(hwnd);
    // The bottom-right pixel is taken as the background colour, on the assumption that text never
    // reaches that corner.
    COLORREF back = GetPixel(dc, client.right - 1, client.bottom - 1);
    int first = -1, last = -1;
    // Columns are scanned left to right. A column stops at its first pixel that differs from the
    // background, first keeps the first such column and last keeps the latest. With ink in columns
    // 2..25 the result is {2, 25}; with none it is {-1, -1}.
    for (int x = 0; x < client.right; ++x) {
        for (int y = 0; y < client.bottom; ++y) {
            if (GetPixel(dc, x, y) != back) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    ReleaseDC(hwnd, dc);
    return {first, last};
}

TEST_F(StaticTest, TextKeepsToItsAlignment) {
    HWND left = make("Static", SS_LEFT, "Text", 1, 10, 10, 200, 20);
    HWND centre = make("Static", SS_CENTER, "Text", 2, 10, 40, 200, 20);
    HWND right = make("Static", SS_RIGHT, "Text", 3, 10, 70, 200, 20);
    auto l = inkColumns(left);
    auto c = inkColumns(centre);
    auto r = inkColumns(right);
    // A result of -1 would mean nothing was drawn, and the position checks below would then mean
    // nothing.
    ASSERT_GE(l.first, 0);
    // In a 200-pixel-wide static: left text starts within 5 pixels, centred text stays between 60
    // and 140, right text ends past 190.
    EXPECT_LT(l.first, 5) << "left";
    EXPECT_GT(c.first, 60) << "centred";
    EXPECT_LT(c.second, 140) << "centred";
    EXPECT_GT(r.second, 190) << "right";
}

TEST_F(StaticTest, OnlyNotifyingStaticsTakeTheMouse) {
    HWND plain = make("Static", SS_LEFT, "plain", 1, 10, 10);
    HWND notify = make("Static", SS_LEFT | SS_NOTIFY, "notify", 2, 10, 40);
    // HTTRANSPARENT makes the mouse pass through to the window underneath; HTCLIENT keeps it.
    EXPECT_EQ(SendMessage(plain, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    EXPECT_EQ(SendMessage(notify, WM_NCHITTEST, 0, 0), HTCLIENT);
    ctltest::click(notify, 3, 3);
    expectParent({WM_COMMAND}, {ctltest::command(parent_, notify, STN_CLICKED)}, "click");
    // The double-click is sent straight to the static rather than built from two clicks.
    SendMessage(notify, WM_LBUTTONDBLCLK, 0, 0);
    expectParent({WM_COMMAND}, {ctltest::command(parent_, notify, STN_DBLCLK)}, "double click");
    // Disabling a static with SS_NOTIFY also tells its parent.
    EnableWindow(notify, FALSE);
    expectParent({WM_COMMAND}, {ctltest::command(parent_, notify, STN_DISABLE)}, "disable");
}

TEST_F(StaticTest, ClicksOnAPlainStaticReachTheParent) {
    HWND plain = make("Static", SS_LEFT, "plain", 1, 10, 10);
    ctltest::click(plain, 3, 3);
    // The static sits at (10, 10), so the click at (3, 3) reaches the parent at (13, 13) in the
    // parent's client coordinates, as a posted message.
    expectParent({WM_LBUTTONDOWN},
                 {{parent_, WM_LBUTTONDOWN, msgtest::kPosted | msgtest::kLParam, 0, MAKELPARAM(13, 13)}},
                 "the click passes through");
}

TEST_F(StaticTest, TextChangesAndColoursComeFromTheParent) {
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // The static fills its background with the brush its parent returns.
        if (m == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(green);
        return std::nullopt;
    };
    HWND s = make("Static", SS_LEFT, "before", 1, 10, 10, 100, 20);
    SetWindowText(s, "after");
    EXPECT_EQ(ctltest::textOf(s), "after");
    UpdateWindow(s);
    HDC dc = GetDC(s);
    // (98, 18) is a corner pixel of the 100x20 static, away from the text.
    EXPECT_EQ(GetPixel(dc, 98, 18), RGB(0, 200, 0));
    ReleaseDC(s, dc);
    // The reply is cleared and the static destroyed before the brush is deleted, so no later paint
    // can use the deleted brush.
    ctltest::parentReply() = nullptr;
    DestroyWindow(s);
    DeleteObject(green);
}

TEST_F(StaticTest, ImagesAreSetAndReturned) {
    HWND s = make("Static", SS_BITMAP, "", 1, 10, 10, 40, 40);
    HDC screen = GetDC(nullptr);
    // The bitmap is made compatible with the screen DC rather than a memory DC, which would give a
    // monochrome bitmap.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
    ReleaseDC(nullptr, screen);
    // STM_SETIMAGE returns the previous image, which is 0 because none had been set.
    EXPECT_EQ(SendMessage(s, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    EXPECT_EQ(SendMessage(s, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
    UpdateWindow(s);
    DestroyWindow(s);
    DeleteObject(bitmap);
}

TEST_F(StaticTest, OwnerDrawnStaticsAskTheParent) {
    std::vector<DRAWITEMSTRUCT> drawn;
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m != WM_DRAWITEM) return std::nullopt;
        // The structure is copied because the pointer is only valid while the message is being
        // handled.
        drawn.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(l));
        return TRUE;
    };
    HWND s = make("Static", SS_OWNERDRAW, "", 9, 10, 10, 50, 20);
    // One paint must produce exactly one WM_DRAWITEM, carrying ODT_STATIC, the ID 9 given to make,
    // and the static's handle.
    UpdateWindow(s);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].CtlType, static_cast<UINT>(ODT_STATIC));
    EXPECT_EQ(drawn[0].CtlID, 9u);
    EXPECT_EQ(drawn[0].hwndItem, s);
    ctltest::parentReply() = nullptr;
}

} // namespace
