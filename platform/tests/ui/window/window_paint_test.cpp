// Painting visible windows: update regions, WM_PAINT made on demand, WM_ERASEBKGND through
// BeginPaint, paint DCs clipped to what was invalid, window regions and window pictures.
#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What the test window procedure saw and does.
struct PaintLog {
    int paints = 0;
    int erases = 0;
    RECT rcPaint{};
    BOOL fErase = FALSE;
    COLORREF fill = RGB(255, 0, 0); // painted over the whole client area on WM_PAINT
    bool eraseHandled = false;      // WM_ERASEBKGND answered without DefWindowProc
};
PaintLog gLog;

LRESULT CALLBACK paintProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        ++gLog.paints;
        gLog.rcPaint = ps.rcPaint;
        gLog.fErase = ps.fErase;
        RECT client;
        GetClientRect(hwnd, &client);
        HBRUSH brush = CreateSolidBrush(gLog.fill);
        FillRect(hdc, &client, brush);
        DeleteObject(brush);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        ++gLog.erases;
        if (gLog.eraseHandled) return 1;
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, w, l);
}

class WindowPaintTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = paintProc;
        wc.lpszClassName = "WinPaintTest";
        wc.hbrBackground = CreateSolidBrush(RGB(0, 0, 255));
        RegisterClass(&wc);
        gLog = PaintLog{};
    }
    void TearDown() override {
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        drain();
    }

    HWND make(DWORD style, HWND parent, int x, int y, int width, int height) {
        HWND hwnd = CreateWindowEx(0, "WinPaintTest", "", style, x, y, width, height, parent,
                                   nullptr, nullptr, nullptr);
        windows_.push_back(hwnd);
        return hwnd;
    }

    // A shown, fully painted pop-up with the log cleared.
    HWND painted(int width, int height, DWORD style = 0) {
        HWND hwnd = make(WS_POPUP | WS_VISIBLE | style, nullptr, 0, 0, width, height);
        drain();
        gLog = PaintLog{};
        return hwnd;
    }

    // Dispatches everything queued, WM_PAINT included; returns how many WM_PAINT came.
    static int drain() {
        MSG msg;
        int paints = 0;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_PAINT) ++paints;
            DispatchMessage(&msg);
        }
        return paints;
    }

    static COLORREF pixel(HWND hwnd, int x, int y) {
        HDC hdc = GetDC(hwnd);
        COLORREF c = GetPixel(hdc, x, y);
        ReleaseDC(hwnd, hdc);
        return c;
    }

private:
    std::vector<HWND> windows_;
};

TEST_F(WindowPaintTest, ShowingPaintsOnceWithErase) {
    HWND hwnd = make(WS_POPUP, nullptr, 0, 0, 40, 30);
    EXPECT_EQ(drain(), 0) << "a hidden window has nothing to paint";
    ShowWindow(hwnd, SW_SHOW);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(gLog.erases, 1);
    EXPECT_EQ(gLog.rcPaint.right, 40);
    EXPECT_EQ(gLog.rcPaint.bottom, 30);
    EXPECT_EQ(drain(), 0) << "EndPaint left nothing to paint";
    EXPECT_EQ(pixel(hwnd, 39, 29), RGB(255, 0, 0));
}

// Windows shows what a GetDC draws without waiting for ReleaseDC; so does the layer, by the end of
// the next look at the queue. The screen is read back, not the window's own image.
TEST_F(WindowPaintTest, WindowDcDrawingReachesTheScreenWithoutRelease) {
    struct Case {
        const char* what;
        bool child;
        COLORREF color;
    };
    const Case cases[] = {
        {"pop-up", false, RGB(0, 255, 0)},
        {"child", true, RGB(255, 255, 0)},
    };
    HWND top = painted(40, 30);
    HWND child = make(WS_CHILD | WS_VISIBLE, top, 10, 10, 20, 10);
    drain();
    for (const Case& c : cases) {
        HWND hwnd = c.child ? child : top;
        COLORREF shown = 0;
        ASSERT_TRUE(VekTestShownPixel(hwnd, 2, 2, &shown)) << c.what;
        EXPECT_EQ(shown, RGB(255, 0, 0)) << c.what << ": painted on showing";
        HDC hdc = GetDC(hwnd);
        HBRUSH brush = CreateSolidBrush(c.color);
        RECT all{0, 0, 40, 30};
        FillRect(hdc, &all, brush);
        DeleteObject(brush);
        drain();
        ASSERT_TRUE(VekTestShownPixel(hwnd, 2, 2, &shown));
        EXPECT_EQ(shown, c.color) << c.what << ": shown though the DC is still held";
        // Drawn again on the same DC, later: still shown.
        SetPixel(hdc, 3, 3, RGB(0, 0, 0));
        drain();
        ASSERT_TRUE(VekTestShownPixel(hwnd, 3, 3, &shown));
        EXPECT_EQ(shown, RGB(0, 0, 0)) << c.what;
        EXPECT_EQ(ReleaseDC(hwnd, hdc), 1) << c.what;
    }
}

// A broken theme's sizes: the window lives, paints what a screen could show, and never wraps.
TEST_F(WindowPaintTest, AbsurdSizesPaintWithoutHarm) {
    struct Case {
        const char* what;
        int width, height;
        int clientWidth, clientHeight;
    };
    const Case cases[] = {
        {"huge", 100000, 100000, 100000, 100000},
        {"to the end of the coordinates", INT_MAX, INT_MAX, INT_MAX - 10, INT_MAX - 10},
        {"negative", -50, -70, 0, 0},
    };
    for (const Case& c : cases) {
        HWND hwnd = make(WS_POPUP | WS_VISIBLE, nullptr, 10, 10, c.width, c.height);
        ASSERT_TRUE(hwnd) << c.what;
        HWND child = make(WS_CHILD | WS_VISIBLE, hwnd, 5, 5, c.width, c.height);
        drain();
        RECT client, window;
        GetClientRect(hwnd, &client);
        // The toolkit may hold a window to a smaller size it can handle.
        EXPECT_LE(client.right, c.clientWidth) << c.what;
        EXPECT_EQ(client.right > 0, c.clientWidth > 0) << c.what;
        EXPECT_LE(client.bottom, c.clientHeight) << c.what;
        GetWindowRect(child, &window);
        EXPECT_GE(window.right, window.left) << c.what;
        EXPECT_GE(window.bottom, window.top) << c.what;
        InvalidateRect(hwnd, nullptr, TRUE);
        EXPECT_TRUE(UpdateWindow(hwnd)) << c.what;
        if (c.clientWidth > 0) {
            EXPECT_EQ(pixel(hwnd, 1, 1), RGB(255, 0, 0)) << c.what << ": painted";
        }
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowPaintTest, DcOfADestroyedWindowDrawsNowhere) {
    HWND hwnd = painted(20, 20);
    HDC hdc = GetDC(hwnd);
    DestroyWindow(hwnd);
    drain();
    RECT all{0, 0, 20, 20};
    EXPECT_NE(FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), -1)
        << "drawing on it is harmless";
    SetPixel(hdc, 5, 5, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 1);
}

TEST_F(WindowPaintTest, UpdateRegionGathersInvalidations) {
    HWND hwnd = painted(100, 100);
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 80};
    InvalidateRect(hwnd, &a, FALSE);
    InvalidateRect(hwnd, &b, FALSE);
    RECT update;
    EXPECT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 80);
    EXPECT_EQ(drain(), 1) << "one WM_PAINT for both";
    EXPECT_EQ(gLog.erases, 0) << "no erase was asked for";
    EXPECT_EQ(gLog.rcPaint.left, 10);
    EXPECT_EQ(gLog.rcPaint.top, 10);
    EXPECT_EQ(gLog.rcPaint.right, 70);
    EXPECT_EQ(gLog.rcPaint.bottom, 80);
    EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
}

TEST_F(WindowPaintTest, PaintingIsClippedToTheUpdateRegion) {
    HWND hwnd = painted(60, 60);
    gLog.fill = RGB(0, 255, 0);
    RECT r{10, 10, 20, 20};
    InvalidateRect(hwnd, &r, FALSE);
    drain();
    EXPECT_EQ(pixel(hwnd, 15, 15), RGB(0, 255, 0)) << "inside the update region";
    EXPECT_EQ(pixel(hwnd, 30, 30), RGB(255, 0, 0)) << "outside it nothing changed";
}

TEST_F(WindowPaintTest, EraseUsesTheClassBrushUnlessTheWindowErases) {
    struct Case {
        const char* what;
        bool handled;
        BOOL eraseAsked;
        int erases;
        BOOL expectFErase;
    };
    const Case cases[] = {
        {"DefWindowProc erases", false, TRUE, 1, FALSE},
        {"the window says it erased", true, TRUE, 1, FALSE},
        {"no erase asked: none owed", false, FALSE, 0, FALSE},
    };
    for (const Case& c : cases) {
        HWND hwnd = painted(20, 20);
        gLog.eraseHandled = c.handled;
        gLog.fErase = TRUE;
        InvalidateRect(hwnd, nullptr, c.eraseAsked);
        drain();
        EXPECT_EQ(gLog.erases, c.erases) << c.what;
        EXPECT_EQ(gLog.fErase, c.expectFErase) << c.what;
    }
}

TEST_F(WindowPaintTest, DefaultPaintingValidates) {
    HWND hwnd = make(WS_POPUP | WS_VISIBLE, nullptr, 0, 0, 10, 10);
    SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProc));
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_EQ(drain(), 1);
    EXPECT_EQ(drain(), 0) << "DefWindowProc's BeginPaint / EndPaint emptied the update region";
    EXPECT_EQ(pixel(hwnd, 5, 5), RGB(0, 0, 255)) << "and erased with the class brush";
}

TEST_F(WindowPaintTest, ValidateAndUpdateWindow) {
    HWND hwnd = painted(50, 50);
    InvalidateRect(hwnd, nullptr, FALSE);
    ValidateRect(hwnd, nullptr);
    EXPECT_EQ(drain(), 0) << "validated before anyone looked";

    RECT part{0, 0, 10, 10};
    InvalidateRect(hwnd, nullptr, FALSE);
    ValidateRect(hwnd, &part);
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(gLog.paints, 1) << "UpdateWindow paints at once";
    EXPECT_EQ(gLog.rcPaint.left, 0);
    EXPECT_EQ(gLog.rcPaint.top, 0) << "the rest is an L shape whose box is the whole window";
    EXPECT_TRUE(UpdateWindow(hwnd));
    EXPECT_EQ(gLog.paints, 1) << "nothing left to paint";
    EXPECT_EQ(drain(), 0);
}

TEST_F(WindowPaintTest, InvalidatingAParentReachesChildrenUnlessItClipsThem) {
    struct Case {
        const char* what;
        DWORD parentStyle;
        int paints;
    };
    const Case cases[] = {
        {"plain parent", 0, 2},
        {"WS_CLIPCHILDREN", WS_CLIPCHILDREN, 1},
    };
    for (const Case& c : cases) {
        HWND parent = painted(100, 100, c.parentStyle);
        make(WS_CHILD | WS_VISIBLE, parent, 10, 10, 20, 20);
        drain();
        gLog = PaintLog{};
        InvalidateRect(parent, nullptr, FALSE);
        EXPECT_EQ(drain(), c.paints) << c.what;
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(gLog.paints, c.paints + 2) << c.what << ": RDW_ALLCHILDREN, painted at once";
    }
}

TEST_F(WindowPaintTest, WindowRegionShapesHitTesting) {
    HWND hwnd = painted(100, 100);
    SetWindowPos(hwnd, nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HRGN shape = CreateRectRgn(0, 0, 50, 50);
    ASSERT_NE(SetWindowRgn(hwnd, shape, TRUE), 0);
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), SIMPLEREGION);
    RECT box;
    GetRgnBox(copy, &box);
    EXPECT_EQ(box.right, 50);
    EXPECT_EQ(box.bottom, 50);
    EXPECT_EQ(WindowFromPoint(POINT{210, 210}), hwnd);
    EXPECT_NE(WindowFromPoint(POINT{280, 280}), hwnd) << "outside the region";

    EXPECT_NE(SetWindowRgn(hwnd, nullptr, FALSE), 0);
    EXPECT_EQ(GetWindowRgn(hwnd, copy), ERROR) << "no region any more";
    EXPECT_EQ(WindowFromPoint(POINT{280, 280}), hwnd);
    DeleteObject(copy);
}

TEST_F(WindowPaintTest, WindowPictureIsSaved) {
    HWND parent = painted(40, 40);
    HWND inner = make(WS_CHILD | WS_VISIBLE, parent, 10, 10, 10, 10);
    gLog.fill = RGB(0, 255, 0);
    UpdateWindow(inner);
    std::string path = testing::TempDir() + "window_picture.png";
    ASSERT_TRUE(VekTestSaveWindowImage(parent, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_TRUE(file) << "a whole PNG header";
    EXPECT_EQ(header[1], 'P');
    EXPECT_EQ(header[19], 40) << "IHDR width";
    EXPECT_EQ(header[23], 40) << "IHDR height";
    std::remove(path.c_str());
    EXPECT_FALSE(VekTestSaveWindowImage(nullptr, path.c_str()));
}

TEST(ScreenTest, ScreenDcAndMetricsAgree) {
    HDC screen = GetDC(nullptr);
    ASSERT_TRUE(screen);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    ReleaseDC(nullptr, screen);
    RECT work;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GT(work.right - work.left, 0);
    EXPECT_LE(work.right - work.left, GetSystemMetrics(SM_CXSCREEN));
    BOOL full = FALSE;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_GT(lines, 0u);
    EXPECT_FALSE(SystemParametersInfo(SPI_GETWORKAREA, 0, nullptr, 0)) << "no place to answer";
    EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
}

} // namespace
