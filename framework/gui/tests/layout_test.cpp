// Re-laying objects when a bitmap window changes size: percentages of the window, edges following
// the client area or a sibling named by AlignX / AlignY, objects locked to the right or bottom
// edge, and centring.
#include "support/gui_fixture.h"

namespace {

// Checks object layout through real windows built from skin scripts: each test creates a bitmap
// window, resizes it with vekGUIPos and compares each object's rectangle, relative to the client
// area, with values worked out from that object's layout flags.
class Layout : public GuiTest {};

// Maps the named child's screen rectangle into the parent's client coordinates, the same frame in
// which layOut measures and moves objects.
RECT placeOf(HWND parent, const char* name) {
    RECT rect = {};
    GetWindowRect(vekObjGetWnd(parent, name), &rect);
    MapWindowPoints(NULL, parent, (LPPOINT)&rect, 2);
    return rect;
}

TEST_F(Layout, ObjectsFollowTheWindowsSize) {
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=Grow BitmapWindow background=small.bmp width=200 height=150]\n"
        "[TestBox name=pct x1=0 y1=0 Width=10 Height=10 AutoSizeX2 AutoSizeY2 x3=50 y3=20]\n"
        "[TestBox name=fill x1=10 y1=20 Width=10 Height=10 AutoSizeX x2=20]\n"
        "[TestBox name=right x1=150 y1=40 Width=30 Height=10 LockToRight x2=15]\n"
        "[TestBox name=toRight x1=10 y1=40 Width=10 Height=10 AutoSizeX AlignX=right x2=5]\n"
        "[TestBox name=lost x1=10 y1=60 Width=10 Height=10 AutoSizeX AlignX=nothing x2=4]\n"
        "[TestBox name=tall x1=10 y1=70 Width=10 Height=10 AutoSizeY y2=6]\n"
        "[TestBox name=bottom x1=40 y1=100 Width=20 Height=20 LockToBottom y2=5]\n"
        "[TestBox name=mid x1=0 y1=80 Width=40 Height=10 Center]\n"
        "[TestBox name=stay x1=3 y1=4 Width=5 Height=6]\n"
        "[EndWindowCreate]",
        "Grow");
    ASSERT_TRUE(window);
    struct Size {
        int w, h;
    } sizes[] = {{200, 150}, {300, 210}, {240, 160}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        RECT at;
        GetWindowRect(window->hWnd, &at);
        vekGUIPos(window->hWnd, at.left, at.top, size.w, size.h, FALSE);
        // For 300 x 210: pct is 150 x 42, right starts at 300 - 15 - 30 = 255, and toRight, listed
        // after right, stops at that new left edge minus its x2, 250. The lost object names no
        // sibling and so falls back to the client's right edge.
        int W = size.w, H = size.h;
        struct Case {
            const char* name;
            RECT want;
        } cases[] = {
            {"pct", {0, 0, W / 2, H / 5}},
            {"fill", {10, 20, W - 20, 30}},
            {"right", {W - 45, 40, W - 15, 50}},
            {"toRight", {10, 40, W - 45 - 5, 50}},
            {"lost", {10, 60, W - 4, 70}},
            {"tall", {10, 70, 20, H - 6}},
            {"bottom", {40, H - 25, 60, H - 5}},
            {"mid", {(W - 40) / 2, 80, (W - 40) / 2 + 40, 90}},
            {"stay", {3, 4, 8, 10}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RECT got = placeOf(window->hWnd, c.name);
            EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
                      std::vector<LONG>({c.want.left, c.want.top, c.want.right, c.want.bottom}));
        }
    }
}

TEST_F(Layout, ALockedObjectFillsTheSpaceRightOfItsAlignXNeighbour) {
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=Pair BitmapWindow background=small.bmp width=200 height=100]\n"
        "[TestBox name=label x1=10 y1=10 Width=60 Height=20]\n"
        "[TestBox name=value x1=80 y1=10 Width=50 Height=20 LockToRight AlignX=label x2=10]\n"
        "[TestBox name=low x1=10 y1=40 Width=50 Height=20 LockToBottom AlignY=label y2=10]\n"
        "[EndWindowCreate]",
        "Pair");
    RECT at;
    GetWindowRect(window->hWnd, &at);
    // Traced: value's width is 260 - 10 - 70 = 180 and its left is 260 - 10 - 180 = 70; low's
    // height is 130 - 10 - 30 = 90 and its top is 130 - 10 - 90 = 30.
    vekGUIPos(window->hWnd, at.left, at.top, 260, 130, FALSE);
    RECT value = placeOf(window->hWnd, "value");
    EXPECT_EQ(value.right - value.left, 260 - 10 - 70) << "client right - x2 - label's right";
    EXPECT_EQ(value.right, 250);
    RECT low = placeOf(window->hWnd, "low");
    EXPECT_EQ(low.bottom - low.top, 130 - 10 - 30);
    EXPECT_EQ(low.bottom, 120);
}

} // namespace
