// The framework's mouse loops on real input: a press on a NoSize window moves it with the cursor,
// snapping to the work area's edges and to the other framework windows, a Docking window docks
// when the cursor reaches a screen edge and takes back its size when dragged away, and a press on
// a bitmap window's edge resizes it.
// The release is injected before the loop runs, so each loop takes one step to the cursor.
#include "support/gui_fixture.h"

#include "gui_internal.h"
#include "vektest.h"

namespace {

class WindowDrag : public GuiTest {
protected:
    // Presses at the client point, lets go with the cursor at the screen point, and runs the loop.
    void drag(HWND hWnd, POINT press, POINT to) {
        VekTestInjectMouse(hWnd, WM_LBUTTONDOWN, press.x, press.y);
        VekTestInjectMouse(hWnd, WM_LBUTTONUP, press.x, press.y);
        SetCursorPos(to.x, to.y);
        pump();
    }
    RECT rectOf(HWND hWnd) {
        RECT r;
        GetWindowRect(hWnd, &r);
        return r;
    }
    RECT work_ = vekgui::workArea();
};

TEST_F(WindowDrag, AWindowFollowsTheCursorAndSnapsToTheEdges) {
    HWND hWnd = createFrom("[BeginWindowCreate name=D NoSize x1=300 y1=300 width=120 height=90]",
                           "D")->hWnd;
    struct Case {
        const char* what;
        POINT to;        // where the grabbed point (10, 10 of the window) goes
        LONG left, top;  // where the window ends
    } cases[] = {
        {"free", {410, 310}, 400, 300},
        {"eight pixels from the left edge", {work_.left + 18, 310}, work_.left, 300},
        {"nine pixels from the top", {410, work_.top + 19}, 400, work_.top},
        {"five pixels from the right", {work_.right - 115, 310}, work_.right - 120, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        drag(hWnd, {10, 10}, c.to);
        RECT r = rectOf(hWnd);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, c.top);
        EXPECT_EQ(r.right - r.left, 120);
    }
}

TEST_F(WindowDrag, AWindowDraggedNextToAnotherFrameworkWindowAbutsIt) {
    HWND still = createFrom("[BeginWindowCreate name=S NoSize x1=300 y1=200 width=200 height=200]",
                            "S")->hWnd;
    HWND moved = createFrom("[BeginWindowCreate name=M NoSize x1=650 y1=500 width=100 height=100]",
                            "M")->hWnd;
    ASSERT_EQ(rectOf(still).right, 500);
    drag(moved, {10, 10}, {506 + 10, 207 + 10});
    EXPECT_EQ(rectOf(moved).left, 500) << "abuts the other window's right edge";
    EXPECT_EQ(rectOf(moved).top, 200) << "and lines up with its top";
    ShowWindow(still, SW_HIDE);
    drag(moved, {10, 10}, {506 + 10, 250 + 10});
    EXPECT_EQ(rectOf(moved).left, 506) << "a hidden window does not pull";
}

TEST_F(WindowDrag, WithOutlineDraggingTheWindowJumpsAtTheRelease) {
    vekMainSet(NULL, 5);
    DWORD outline = 0;
    vekRegIDSet(5, "WindowDrag", &outline, sizeof outline, REG_DWORD, NULL);
    EXPECT_FALSE(vekgui::liveDrag());
    HWND hWnd = createFrom("[BeginWindowCreate name=O NoSize x1=300 y1=300 width=120 height=90]",
                           "O")->hWnd;
    drag(hWnd, {10, 10}, {460, 330});
    EXPECT_EQ(rectOf(hWnd).left, 450);
    EXPECT_EQ(rectOf(hWnd).top, 320);
}

TEST_F(WindowDrag, ADockingWindowDocksAtTheEdgeAndUndocksToItsOldSize) {
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=Dk NoSize Docking x1=300 y1=300 width=120 height=90]", "Dk");
    HWND hWnd = window->hWnd;
    drag(hWnd, {10, 10}, {work_.left + 5, 400});
    RECT r = rectOf(hWnd);
    EXPECT_EQ(window->uDock, VEK_DOCK_LEFT);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right, r.bottom}),
              std::vector<LONG>({work_.left, work_.top, work_.left + 120, work_.bottom}));
    EXPECT_EQ(window->uDockW, 120);
    EXPECT_EQ(window->uDockH, 90);

    drag(hWnd, {10, 10}, {500, 400});
    r = rectOf(hWnd);
    EXPECT_EQ(window->uDock, VEK_DOCK_NONE);
    EXPECT_EQ(r.right - r.left, 120);
    EXPECT_EQ(r.bottom - r.top, 90) << "the undocked size comes back";

    drag(hWnd, {10, 10}, {work_.right - 3, 400});
    EXPECT_EQ(window->uDock, VEK_DOCK_RIGHT);
    EXPECT_EQ(rectOf(hWnd).right, work_.right);
}

TEST_F(WindowDrag, DraggingAnEdgeOfABitmapWindowResizesIt) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=R BitmapWindow background=quarters.bmp "
                                    "x1=200 y1=200 width=30 height=20 xMid=10 xTile=2 yMid=12]",
                                    "R");
    HWND hWnd = window->hWnd;
    RECT before = rectOf(hWnd);
    drag(hWnd, {28, 10}, {before.left + 28 + 25, before.top + 10});
    RECT after = rectOf(hWnd);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right - after.left, 55);
    EXPECT_EQ(window->pSkin->gx, 25);

    drag(hWnd, {1, 10}, {before.left + 1 - 10, before.top + 10});
    RECT wider = rectOf(hWnd);
    EXPECT_EQ(wider.right, after.right) << "dragging the left edge keeps the right one";
    EXPECT_EQ(wider.left, before.left - 10);

    drag(hWnd, {1, 10}, {wider.right, before.top + 10});
    RECT least = rectOf(hWnd);
    EXPECT_EQ(least.right - least.left, 30) << "never narrower than the bitmap";
    EXPECT_EQ(least.right, wider.right);
}

} // namespace
