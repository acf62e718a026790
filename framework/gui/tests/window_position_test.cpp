// Where framework windows stand: the keep-on-screen rule, centring, snapping to the work area's
// edges and to other windows, and dock proposals while dragging (as arithmetic on given work areas), and positions
// remembered per user, theme and window class, with user 0 standing in for a user who has none.
#include "support/gui_fixture.h"

#include "gui_internal.h"

namespace {

// A 1024x768 work area at the origin, so expected edges can be worked out by hand.
const RECT kWork = {0, 0, 1024, 768};

// As a vector, a failed EXPECT_EQ prints all four edges at once.
std::vector<LONG> corners(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// At least 20 pixels must stay inside the work area. With y=758 and h=150 only 10 show, so y
// becomes 768-150=618. At y=-130 the bottom is at 20, which is enough, so it stays. x=1010 gives
// 1024-200=824. On 640x480, 900,700 becomes 440,330.
TEST(WindowGeometry, KeepOnScreenLeavesTwentyPixelsOnTheWorkArea) {
    struct Case {
        const char* what;
        RECT work;
        int x, y, w, h;
        LONG wantX, wantY;
    } cases[] = {
        {"inside stays", kWork, 100, 100, 200, 150, 100, 100},
        {"entirely above the top goes to the top", kWork, 100, -400, 200, 150, 100, 0},
        {"twenty pixels showing at the top stay", kWork, 100, -130, 200, 150, 100, -130},
        {"ten pixels showing at the bottom ends at the bottom", kWork, 100, 758, 200, 150, 100, 618},
        {"left of the work area goes to its left edge", kWork, -500, 100, 200, 150, 0, 100},
        {"right of it ends at its right edge", kWork, 1010, 100, 200, 150, 824, 100},
        {"a stored place on a larger screen comes back on a small one", {0, 0, 640, 480}, 900,
         700, 200, 150, 440, 330},
        {"a work area below a top panel", {0, 30, 1024, 768}, 50, -300, 200, 150, 50, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        POINT at = vekgui::keepOnScreen(c.work, c.x, c.y, c.w, c.h);
        EXPECT_EQ(at.x, c.wantX);
        EXPECT_EQ(at.y, c.wantY);
    }
}

TEST(WindowGeometry, CentringStaysInsideTheWorkAreaAndNeverBeforeZero) {
    // (1024-200)/2=412 and (768-100)/2=334. A window larger than the work area would get a
    // negative offset, which is clamped to 0.
    POINT middle = vekgui::centred(kWork, 200, 100);
    EXPECT_EQ(middle.x, 412);
    EXPECT_EQ(middle.y, 334);
    POINT huge = vekgui::centred(kWork, 2000, 1000);
    EXPECT_EQ(huge.x, 0);
    EXPECT_EQ(huge.y, 0);
}

// An edge snaps when it is under 10 pixels from a work-area edge, on either side of it. 8 and -8
// both go to 0, and 10 stays. The size is kept: the rectangle is moved, not cut. In the corner
// case, x 5 goes to 0 and the bottom at 773 goes to 768, so the top becomes 758.
TEST(WindowGeometry, EdgesCloserThanTenPixelsSnapToTheWorkArea) {
    struct Case {
        const char* what;
        RECT rect;
        RECT want;
    } cases[] = {
        {"eight pixels from the left edge", {8, 100, 208, 250}, {0, 100, 200, 250}},
        {"eight pixels past the left edge", {-8, 100, 192, 250}, {0, 100, 200, 250}},
        {"ten pixels away stays", {10, 100, 210, 250}, {10, 100, 210, 250}},
        {"nine from the top", {300, 9, 500, 159}, {300, 0, 500, 150}},
        {"five from the right", {819, 300, 1019, 450}, {824, 300, 1024, 450}},
        {"three from the bottom", {300, 615, 500, 765}, {300, 618, 500, 768}},
        {"into a corner", {5, 763, 205, 773}, {0, 758, 200, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(corners(vekgui::snapToWork(kWork, c.rect)), corners(c.want));
    }
}

// An edge abuts a facing edge of the other window only when the two overlap along the other axis.
// Once abutting, a parallel edge under 10 pixels off is lined up as well. In the "below it" case
// the top at 402 goes to 400 and the right at 495 goes to 500, so the left becomes 410.
TEST(WindowGeometry, EdgesCloserThanTenPixelsSnapToOtherWindows) {
    // Another window at 300,200 - 500,400, far from the work area's edges.
    const std::vector<RECT> others = {{300, 200, 500, 400}};
    struct Case {
        const char* what;
        RECT rect;
        RECT want;
    } cases[] = {
        {"left edge six pixels right of its right edge abuts it", {506, 250, 606, 350},
         {500, 250, 600, 350}},
        {"right edge four pixels over its left edge abuts it", {204, 250, 304, 350},
         {200, 250, 300, 350}},
        {"top edge below its bottom", {350, 408, 450, 508}, {350, 400, 450, 500}},
        {"bottom edge above its top", {350, 95, 450, 195}, {350, 100, 450, 200}},
        {"beside it, a top seven pixels off lines up", {505, 207, 605, 307},
         {500, 200, 600, 300}},
        {"below it, a right edge five pixels off lines up", {405, 402, 495, 502},
         {410, 400, 500, 500}},
        {"ten pixels away stays", {510, 250, 610, 350}, {510, 250, 610, 350}},
        {"level with it but far above does not abut", {506, 20, 606, 120}, {506, 20, 606, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(corners(vekgui::snapRect(kWork, others, c.rect)), corners(c.want));
    }
    // The nearer of a work-area edge and a window's edge wins.
    const std::vector<RECT> nearLeft = {{0, 0, 14, 768}};
    EXPECT_EQ(corners(vekgui::snapRect(kWork, nearLeft, {5, 100, 105, 200})),
              corners({0, 100, 100, 200}));
    EXPECT_EQ(corners(vekgui::snapRect(kWork, nearLeft, {11, 100, 111, 200})),
              corners({14, 100, 114, 200}));
}

// The cursor must be within 10 pixels of a work-area edge, so 10 docks and 11 does not. The
// proposal is 150 wide at full height. While docked, the work area leaves out the window's own
// band: with work.left at 150, a cursor at 155 still proposes left, and the rectangle stands at
// 0-150, outside that work area.
TEST(WindowGeometry, TheCursorNearAnEdgeProposesDockingThere) {
    struct Case {
        const char* what;
        RECT work;
        int cursorX;
        UINT docked;
        UINT want;
        RECT wantRect;
    } cases[] = {
        {"at the left edge", kWork, 0, 0, VEK_DOCK_LEFT, {0, 0, 150, 768}},
        {"ten pixels in", kWork, 10, 0, VEK_DOCK_LEFT, {0, 0, 150, 768}},
        {"eleven pixels in", kWork, 11, 0, VEK_DOCK_NONE, {}},
        {"the middle", kWork, 500, 0, VEK_DOCK_NONE, {}},
        {"at the right edge", kWork, 1020, 0, VEK_DOCK_RIGHT, {874, 0, 1024, 768}},
        {"left again while the work area leaves the window out", {150, 0, 1024, 768}, 155,
         VEK_DOCK_LEFT, VEK_DOCK_LEFT, {0, 0, 150, 768}},
        {"right again while docked right", {0, 0, 874, 768}, 870, VEK_DOCK_RIGHT, VEK_DOCK_RIGHT,
         {874, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RECT rect = {};
        EXPECT_EQ(vekgui::dockProposal(c.work, c.cursorX, c.docked, 150, &rect), c.want);
        // Only proposals that dock fill the rectangle, so it is checked only then.
        if (c.want) {
            EXPECT_EQ(corners(rect), corners(c.wantRect));
        }
    }
}

class WindowPosition : public GuiTest {
protected:
    // extra goes inside the bracket, so flags such as Docking join the window's script line.
    PVEK_WINDOW make(const char* extra = "") {
        return createFrom(std::string("[BeginWindowCreate name=Pos class=VEKPos x1=40 y1=50 "
                                      "width=120 height=90 ") +
                              extra + "]",
                          "Pos");
    }
    // The stored rectangle of class VEKPos for that user and theme, if any.
    bool stored(DWORD user, const char* theme, RECT* rect, WORD* dock = NULL) {
        // The key path is built from the user number, the theme and the window class VEKPos.
        std::string key = "Software\\VEK2\\" + std::to_string(user) + "\\Theme\\" + theme +
                          "\\Pos\\VEKPos";
        PVEK_REGKEY k = vekRegOpen(key.c_str(), HKEY_LOCAL_MACHINE);
        bool found = vekRegGetValue(k, "Pos", rect, sizeof *rect) == sizeof *rect;
        // The Dock value is read as two bytes, and a missing value reads as 0. The caller presets
        // 99 to see that overwrite.
        if (dock && !vekRegGetValue(k, "Dock", dock, 2)) *dock = 0;
        vekRegClose(k);
        return found;
    }
    void store(DWORD user, const RECT& rect) {
        vekRegIDSet(user, "Pos", &rect, sizeof rect, REG_BINARY, "\\Theme\\Test\\Pos\\VEKPos");
    }
    // Windows store their place as they close, so the values go after them.
    void TearDown() override {
        GuiTest::TearDown();
        for (DWORD user : {0u, 77u})
            for (const char* theme : {"Test", "Default"})
                vekRegIDDel(user, "Theme", "Pos",
                            (std::string("\\") + theme + "\\Pos\\VEKPos").c_str());
    }
};

TEST_F(WindowPosition, AWindowStandsWhereItsScriptSays) {
    PVEK_WINDOW window = make();
    RECT rect;
    GetWindowRect(window->hWnd, &rect);
    EXPECT_EQ(corners(rect), (std::vector<LONG>{40, 50, 160, 140}));
}

TEST_F(WindowPosition, ThePositionIsStoredPerUserThemeAndClass) {
    // Positions now go under user 77, as the stored(77, ...) checks show.
    vekMainSet(NULL, 77);
    PVEK_WINDOW window = make("Docking");
    vekGUIPos(window->hWnd, 300, 200, 130, 100, FALSE);
    ASSERT_TRUE(vekGUISavePos(window->hWnd));
    RECT rect;
    WORD dock = 99;
    ASSERT_TRUE(stored(77, "Test", &rect, &dock));
    // The place is stored as corners: x+w = 300+130 = 430 and y+h = 200+100 = 300.
    EXPECT_EQ(corners(rect), (std::vector<LONG>{300, 200, 430, 300}));
    EXPECT_EQ(dock, 0) << "no dock values while undocked";
    EXPECT_FALSE(stored(0, "Test", &rect));
    EXPECT_FALSE(stored(77, "Default", &rect));

    // The dock fields are set directly, so saving writes a Dock value without the window moving.
    window->uDock = VEK_DOCK_RIGHT;
    window->uDockW = 130;
    window->uDockH = 100;
    vekGUISavePos(window->hWnd);
    stored(77, "Test", &rect, &dock);
    EXPECT_EQ(dock, VEK_DOCK_RIGHT);
    window->uDock = 0;

    ShowWindow(window->hWnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(window->hWnd));
    // Saving a minimised window returns FALSE, so its stored place stays as it was.
    EXPECT_FALSE(vekGUISavePos(window->hWnd)) << "a minimised window keeps its last place";
}

TEST_F(WindowPosition, UserZeroStandsInForAUserWithoutAPosition) {
    vekMainSet(NULL, 77);
    store(0, {10, 20, 110, 120});
    RECT rect;
    // User 77 has nothing stored yet, so user 0's rectangle is used.
    ASSERT_TRUE(vekGUILoadRect("VEKPos", &rect));
    EXPECT_EQ(corners(rect), (std::vector<LONG>{10, 20, 110, 120}));
    store(77, {30, 40, 130, 140});
    ASSERT_TRUE(vekGUILoadRect("VEKPos", &rect));
    EXPECT_EQ(corners(rect), (std::vector<LONG>{30, 40, 130, 140})) << "the user's own wins";
    // A class with nothing stored for either user gives FALSE.
    EXPECT_FALSE(vekGUILoadRect("VEKOther", &rect));
}

TEST_F(WindowPosition, AStoredPositionIsWhereTheWindowOpens) {
    // The stored rectangle replaces both the script's place (40,50) and its size, so the window
    // opens 140x110.
    store(0, {210, 220, 350, 330});
    PVEK_WINDOW window = make();
    RECT rect;
    GetWindowRect(window->hWnd, &rect);
    EXPECT_EQ(corners(rect), (std::vector<LONG>{210, 220, 350, 330}));
}

TEST_F(WindowPosition, WithoutOneAWindowAskingForItIsCentred) {
    // x1=-1 y1=-1 asks for centring, and with no stored place the window goes to centred() on the
    // current work area.
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=Mid class=VEKMid x1=-1 y1=-1 width=100 height=60]", "Mid");
    RECT rect, work = vekgui::workArea();
    GetWindowRect(window->hWnd, &rect);
    POINT want = vekgui::centred(work, 100, 60);
    EXPECT_EQ(rect.left, want.x);
    EXPECT_EQ(rect.top, want.y);
}

TEST_F(WindowPosition, APlaceOffTheWorkAreaIsPulledBack) {
    PVEK_WINDOW window = make();
    RECT work = vekgui::workArea();
    // 500 above the top leaves nothing showing, so the window goes to the top. At bottom-10 only
    // 10 of its 90 pixels show, fewer than 20, so it is moved to end at the bottom.
    vekGUIPos(window->hWnd, 50, work.top - 500, 120, 90, TRUE);
    RECT rect;
    GetWindowRect(window->hWnd, &rect);
    EXPECT_EQ(rect.top, work.top);
    vekGUIPos(window->hWnd, 50, work.bottom - 10, 120, 90, TRUE);
    GetWindowRect(window->hWnd, &rect);
    EXPECT_EQ(rect.bottom, work.bottom);
}

TEST_F(WindowPosition, DockingPutsTheWindowOnTheEdgeAtFullHeight) {
    PVEK_WINDOW window = make("Docking");
    HWND hWnd = window->hWnd;
    RECT work = vekgui::workArea(), rect;
    EXPECT_TRUE(vekGUIDock(hWnd, VEK_DOCK_LEFT, FALSE));
    GetWindowRect(hWnd, &rect);
    // The docked window keeps its 120-pixel width and takes the work area's full height.
    EXPECT_EQ(corners(rect), (std::vector<LONG>{work.left, work.top, work.left + 120, work.bottom}));
    EXPECT_EQ(window->uDock, VEK_DOCK_LEFT);
    EXPECT_FALSE(vekGUIDock(hWnd, VEK_DOCK_LEFT, FALSE)) << "already docked there";
    EXPECT_TRUE(vekGUIDock(hWnd, VEK_DOCK_RIGHT, FALSE));
    GetWindowRect(hWnd, &rect);
    EXPECT_EQ(rect.right, work.right);
    EXPECT_TRUE(vekGUIDock(hWnd, VEK_DOCK_NONE, FALSE));
    EXPECT_EQ(window->uDock, VEK_DOCK_NONE);

    // A window without the Docking flag refuses to dock.
    PVEK_WINDOW plain = createFrom("[BeginWindowCreate name=NoDock]", "NoDock");
    EXPECT_FALSE(vekGUIDock(plain->hWnd, VEK_DOCK_LEFT, FALSE)) << "only Docking windows dock";
}

} // namespace
