// Framework windows on a real desktop (Xvfb with openbox and a tray): a window docked to a screen
// edge becomes a desktop toolbar whose band the window manager keeps out of its work area, and
// undocking or closing it gives the band back; a SysTray window's icon sits in the real tray and
// a double click on it brings the hidden window back. Skipped when the desktop can't run here.
// VEK2_TEST_PICTURES keeps a picture of the docked window and a screenshot of the desktop.
#include "support/gui_fixture.h"
#include "support/xvfb_session.h"

#include "vektest.h"
#include "vektest_support.h"

#include <fstream>
#include <string>

namespace {

std::string text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

RECT rectOf(HWND hWnd) {
    RECT r{};
    GetWindowRect(hWnd, &r);
    return r;
}

const RECT kScreen{0, 0, 640, 480};

struct DockCase {
    const char* what;
    UINT edge;
    RECT window; // where the docked 180-pixel-wide main window stands
    RECT work;   // the window manager's work area meanwhile
};

void PrintTo(const DockCase& c, std::ostream* out) {
    *out << c.what;
}

class WindowDockXvfb : public GuiTest, public ::testing::WithParamInterface<DockCase> {
protected:
    void SetUp() override {
        // The desktop comes first: the toolkit connects to the display it finds at its start.
        desktop_ = xvfbtest::sharedDesktop();
        if (!desktop_) GTEST_SKIP() << "no Xvfb desktop with openbox and trayer here";
        GuiTest::SetUp();
    }
    void TearDown() override {
        if (desktop_) GuiTest::TearDown();
    }
    // The work area as the window manager publishes it (once it has handled the window, in its
    // own time) and as the suite reads it.
    void expectWorkArea(const RECT& want, const char* when) {
        xvfbtest::pumpUntil([&] { return text(desktop_->workArea()) == text(want); });
        EXPECT_EQ(text(desktop_->workArea()), text(want)) << when;
        RECT work = {};
        SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
        EXPECT_EQ(text(work), text(want)) << when << " (SPI_GETWORKAREA)";
    }
    xvfbtest::Desktop* desktop_ = nullptr;
};

TEST_P(WindowDockXvfb, DockingShrinksTheWorkAreaAndUndockingRestoresIt) {
    const DockCase& c = GetParam();
    expectWorkArea(kScreen, "before");
    PVEK_WINDOW window = create("windows.vek", "Main");
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;

    ASSERT_TRUE(vekGUIDock(hWnd, c.edge, FALSE));
    pump();
    EXPECT_EQ(window->uDock, c.edge);
    // The window manager handles the new place in its own time.
    xvfbtest::pumpUntil([&] { return text(rectOf(hWnd)) == text(c.window); });
    EXPECT_EQ(text(rectOf(hWnd)), text(c.window));
    expectWorkArea(c.work, "docked");
    EXPECT_FALSE(vekGUIDock(hWnd, c.edge, FALSE)) << "already docked there";

    ASSERT_TRUE(vekGUIDock(hWnd, VEK_DOCK_NONE, FALSE));
    pump();
    EXPECT_EQ(window->uDock, VEK_DOCK_NONE);
    expectWorkArea(kScreen, "undocked");
}

INSTANTIATE_TEST_SUITE_P(
    Edges, WindowDockXvfb,
    ::testing::Values(DockCase{"left", VEK_DOCK_LEFT, {0, 0, 180, 480}, {180, 0, 640, 480}},
                      DockCase{"right", VEK_DOCK_RIGHT, {460, 0, 640, 480}, {0, 0, 460, 480}}),
    [](const auto& info) { return std::string(info.param.what); });

class WindowDockXvfbLife : public WindowDockXvfb {};

TEST_F(WindowDockXvfbLife, ADockedWindowGivesItsBandBackWhenClosedAndTakesItAgainWhenReopened) {
    PVEK_WINDOW window = create("windows.vek", "Main");
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;
    ASSERT_TRUE(vekGUIDock(hWnd, VEK_DOCK_LEFT, FALSE));
    pump();
    expectWorkArea({180, 0, 640, 480}, "docked");

    vektest::TempFolder folder("vek2-dock");
    std::string keep = vektest::environment("VEK2_TEST_PICTURES");
    std::string where = keep.empty() ? folder.path().string() : keep;
    EXPECT_TRUE(VekTestSaveWindowImage(hWnd, (where + "/docked_window.png").c_str()));
    std::string png = where + "/docked_desktop.png";
    EXPECT_EQ(xvfbtest::runScript("import -window root '" + png + "'", [] { return true; }), 0)
        << "screenshot with ImageMagick";

    EXPECT_EQ(vekGUIDestroy(hWnd, TRUE), 10);
    pump();
    expectWorkArea(kScreen, "closed");

    window = create("windows.vek", "Main");
    ASSERT_TRUE(window);
    pump();
    EXPECT_EQ(window->uDock, VEK_DOCK_LEFT) << "the stored dock state comes back";
    expectWorkArea({180, 0, 640, 480}, "reopened");
    EXPECT_TRUE(vekGUIDock(window->hWnd, VEK_DOCK_NONE, FALSE));
    pump();
    expectWorkArea(kScreen, "undocked again");
}

// Counts the pointer moves the window's tray icon reports, then goes on as the test windows do.
int gTrayMoves = 0;
WNDPROC gTrayWatchNext = nullptr;
LRESULT CALLBACK trayWatchProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VEKTRAY && lParam == WM_MOUSEMOVE) ++gTrayMoves;
    return CallWindowProc(gTrayWatchNext, hWnd, msg, wParam, lParam);
}

TEST_F(WindowDockXvfbLife, ADoubleClickOnTheRealTrayIconBringsTheHiddenWindowBack) {
    writeSandboxFile("Themes/Test/case.vek",
                     "[BeginWindowCreate name=Tray SysTray x1=100 y1=100 width=120 height=90]");
    PVEK_WINDOW window =
        vekGUICreate("case.vek", "Tray", recordingProc, GetModuleHandle(NULL), NULL, NULL, 0);
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;
    ShowWindow(hWnd, SW_HIDE);
    pump();
    ASSERT_FALSE(IsWindowVisible(hWnd));
    gTrayMoves = 0;
    gTrayWatchNext = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(trayWatchProc)));
    ASSERT_TRUE(xvfbtest::pointAtTrayIcon(
        *desktop_, [] { return gTrayMoves > 0; }, [] { gTrayMoves = 0; }))
        << "the tray should hold this one icon, and the icon see the pointer; "
        << desktop_->trayIcons().size() << " icons";
    int rc = xvfbtest::runScript("xdotool click --repeat 2 --delay 60 1",
                                 [&] { return IsWindowVisible(hWnd) != FALSE; });
    ASSERT_EQ(rc, 0) << "xdotool";
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_FALSE(IsIconic(hWnd));
}

TEST_F(WindowDockXvfbLife, AnOutlineDragShowsItsOutlineOnTheScreenAndMovesTheWindowAtTheEnd) {
    vekMainSet(NULL, 5);
    DWORD outline = 0;
    vekRegIDSet(5, "WindowDrag", &outline, sizeof outline, REG_DWORD, NULL);
    // A green backdrop under where the outline goes, so its dots show against a known colour.
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "VekDragBackdrop";
    wc.hbrBackground = CreateSolidBrush(RGB(0, 0xA0, 0));
    RegisterClass(&wc);
    HWND backdrop = CreateWindowEx(0, "VekDragBackdrop", "", WS_POPUP | WS_VISIBLE, 250, 200, 220,
                                   180, nullptr, nullptr, nullptr, nullptr);
    HWND hWnd =
        createFrom("[BeginWindowCreate name=O NoSize x1=60 y1=60 width=120 height=90]", "O")->hWnd;
    ASSERT_TRUE(xvfbtest::pumpUntil([&] { return desktop_->screenPixel(300, 300) == 0x00A000; }));

    // Grabbed 10 pixels into the window and held at 300,250: the outline stands at 290,240 -
    // 410,330 while the window stays where it was. The script looks at the screen meanwhile.
    vektest::TempFolder folder("vek2-outline");
    std::string seen = folder.file("seen.txt");
    std::string shot = folder.file("shot.png");
    auto at = [&](int x, int y) {
        return "convert '" + shot + "' -format '%[hex:u.p{" + std::to_string(x) + "," +
               std::to_string(y) + "}] ' info: >> '" + seen + "'";
    };
    // The drag loop draws in its own time: shots are taken until the corner dot shows.
    std::string corner =
        "[ \"$(convert '" + shot + "' -format '%[hex:u.p{290,240}]' info:)\" = FFFFFF ]";
    std::string script =
        "timeout 10 xdotool search --sync --onlyvisible --name '^O$' >/dev/null "
        "&& xdotool mousemove 70 70 mousedown 1 mousemove 200 200 mousemove 300 250 "
        "&& for i in $(seq 100); do import -window root '" +
        shot + "' && " + corner + " && break; done; " + at(290, 240) + " && " + at(292, 240) +
        " && " + at(291, 240) + " && " + at(330, 300) + " ; xdotool mouseup 1";
    RECT before = rectOf(hWnd);
    int rc = xvfbtest::runScript(script, [&] { return rectOf(hWnd).left != before.left; });
    ASSERT_EQ(rc, 0) << "xdotool or ImageMagick";
    EXPECT_EQ(text(rectOf(hWnd)), "290,240,410,330") << "the window jumps at the release";

    std::ifstream in(seen);
    std::string dot, dot2, between, inside;
    in >> dot >> dot2 >> between >> inside;
    EXPECT_EQ(dot, "FFFFFF") << "the outline's corner dot, inverted";
    EXPECT_EQ(dot2, "FFFFFF") << "the next dot along its top edge";
    EXPECT_EQ(between, "00A000") << "between the dots: the backdrop";
    EXPECT_EQ(inside, "00A000") << "inside the outline: the backdrop, the window has not moved yet";
    DestroyWindow(backdrop);
}

} // namespace
