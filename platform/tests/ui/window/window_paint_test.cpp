// Invalidation and painting: update regions, WM_PAINT and WM_ERASEBKGND, paint DCs, window regions
// and pictures.
#include <windows.h>

#include <vektest.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/message_recorder.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Invalidation and painting: the update region that InvalidateRect and ValidateRect build, when
// UpdateWindow and RedrawWindow paint at once, and what BeginPaint reports about it.
namespace rules {

namespace {

using msgtest::kPosted;
using msgtest::kSent;

msgtest::Reply gReply;

// What one WM_PAINT saw between its BeginPaint and EndPaint.
struct Painted {
    HWND hwnd;
    PAINTSTRUCT ps;
    bool hadDC;
    bool erasedBetween; // WM_ERASEBKGND arrived inside BeginPaint
};
std::vector<Painted> gPaints;
bool gInBeginPaint = false;
bool gErased = false;

LRESULT CALLBACK paintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    if (gReply) {
        if (std::optional<LRESULT> answer = gReply(hwnd, message, wParam, lParam)) return *answer;
    }
    if (message == WM_ERASEBKGND && gInBeginPaint) gErased = true;
    if (message == WM_PAINT) {
        Painted p{hwnd, {}, false, false};
        gInBeginPaint = true;
        gErased = false;
        HDC hdc = BeginPaint(hwnd, &p.ps);
        gInBeginPaint = false;
        p.hadDC = hdc != nullptr && hdc == p.ps.hdc;
        p.erasedBetween = gErased;
        EndPaint(hwnd, &p.ps);
        gPaints.push_back(p);
        return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Three classes that differ in what erasing and resizing do.
const char* paintClass(HBRUSH background, UINT style, const char* name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = paintProc;
    wc.lpszClassName = name;
    wc.hbrBackground = background;
    wc.style = style;
    RegisterClass(&wc);
    return name;
}
const char* brushClass() {
    static const char* name =
        paintClass(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0, "ApiPaintBrush");
    return name;
}
const char* bareClass() {
    static const char* name = paintClass(nullptr, 0, "ApiPaintBare");
    return name;
}
const char* redrawClass() {
    static const char* name = paintClass(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                                         CS_HREDRAW | CS_VREDRAW, "ApiPaintRedraw");
    return name;
}

bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

std::string show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

class ApiPaint : public ::testing::Test {
protected:
    void SetUp() override {
        gReply = nullptr;
        hwnd = make(brushClass(), WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        settle();
    }
    void TearDown() override {
        gReply = nullptr;
        for (HWND h : windows_) {
            if (IsWindow(h)) DestroyWindow(h);
        }
        settle();
    }
    HWND make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
        HWND created =
            CreateWindowEx(0, cls, "paint", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        if (created) windows_.push_back(created);
        return created;
    }
    // Lets every pending paint and posted message run, then forgets them.
    void settle() {
        for (int i = 0; i < 5 && msgtest::pumpMessages() > 0; ++i) {
        }
        msgtest::log().take();
        gPaints.clear();
    }
    // Paints now; returns the paints UpdateWindow caused before returning.
    std::vector<Painted> update(HWND target) {
        gPaints.clear();
        EXPECT_TRUE(UpdateWindow(target));
        std::vector<Painted> out;
        out.swap(gPaints);
        return out;
    }
    RECT updateRect(HWND target, BOOL* any = nullptr) {
        RECT r = {-1, -1, -1, -1};
        BOOL result = GetUpdateRect(target, &r, FALSE);
        if (any) *any = result;
        return r;
    }
    HWND hwnd = nullptr;
    std::vector<HWND> windows_;
};

// ---- The update region --------------------------------------------------------------------------

TEST_F(ApiPaint, NothingToPaintMeansNoPaintMessage) {
    BOOL any = TRUE;
    RECT r = updateRect(hwnd, &any);
    EXPECT_FALSE(any);
    EXPECT_TRUE(sameRect(r, RECT{0, 0, 0, 0})) << show(r);
    EXPECT_TRUE(update(hwnd).empty());
}

TEST_F(ApiPaint, UpdateRegionIsBuiltAndCutByRectangles) {
    struct Op {
        bool invalidate; // else validate
        bool whole;      // NULL rectangle
        RECT rect;
    };
    struct Case {
        const char* name;
        std::vector<Op> ops;
        bool any;
        RECT box; // bounding box of what is left
    };
    const Case cases[] = {
        {"one rectangle", {{true, false, {10, 20, 30, 40}}}, true, {10, 20, 30, 40}},
        {"two rectangles join",
         {{true, false, {10, 10, 20, 20}}, {true, false, {50, 60, 70, 80}}},
         true,
         {10, 10, 70, 80}},
        {"whole client", {{true, true, {}}}, true, {0, 0, 200, 150}},
        {"clipped to the client", {{true, false, {-10, -20, 20, 30}}}, true, {0, 0, 20, 30}},
        {"wholly outside", {{true, false, {300, 300, 400, 400}}}, false, {0, 0, 0, 0}},
        {"empty rectangle", {{true, false, {40, 40, 40, 60}}}, false, {0, 0, 0, 0}},
        {"top half validated",
         {{true, false, {0, 0, 100, 100}}, {false, false, {0, 0, 100, 50}}},
         true,
         {0, 50, 100, 100}},
        {"all validated", {{true, true, {}}, {false, true, {}}}, false, {0, 0, 0, 0}},
        {"validated then invalidated",
         {{true, true, {}}, {false, true, {}}, {true, false, {5, 5, 6, 6}}},
         true,
         {5, 5, 6, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValidateRect(hwnd, nullptr);
        for (const Op& op : c.ops) {
            const RECT* rect = op.whole ? nullptr : &op.rect;
            EXPECT_TRUE(op.invalidate ? InvalidateRect(hwnd, rect, FALSE)
                                      : ValidateRect(hwnd, rect));
        }
        BOOL any = !c.any;
        RECT r = updateRect(hwnd, &any);
        EXPECT_EQ(any != FALSE, c.any);
        EXPECT_TRUE(sameRect(r, c.box)) << show(r);
        std::vector<Painted> paints = update(hwnd);
        if (c.any) {
            ASSERT_EQ(paints.size(), 1u);
            EXPECT_TRUE(sameRect(paints[0].ps.rcPaint, c.box)) << show(paints[0].ps.rcPaint);
            EXPECT_TRUE(paints[0].hadDC);
        } else {
            EXPECT_TRUE(paints.empty());
        }
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    }
}

TEST_F(ApiPaint, RegionsInvalidateAndValidateToo) {
    HRGN region = CreateRectRgn(20, 20, 60, 50);
    EXPECT_TRUE(InvalidateRgn(hwnd, region, FALSE));
    RECT r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{20, 20, 60, 50})) << show(r);
    HRGN left = CreateRectRgn(0, 0, 40, 150);
    EXPECT_TRUE(ValidateRgn(hwnd, left));
    r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{40, 20, 60, 50})) << show(r);
    DeleteObject(region);
    DeleteObject(left);
}

// ---- When painting happens ----------------------------------------------------------------------

// Inverted rectangles are empty, not huge.
TEST_F(ApiPaint, InvertedRectanglesInvalidateNothing) {
    const RECT inverted = {50, 40, 10, 20};
    EXPECT_TRUE(InvalidateRect(hwnd, &inverted, TRUE));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_TRUE(ValidateRect(hwnd, &inverted));
    RECT r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{0, 0, 200, 150})) << show(r);
}

// UpdateWindow sends WM_PAINT straight to the procedure, before it returns, and only once.
TEST_F(ApiPaint, UpdateWindowPaintsSynchronouslyOnce) {
    InvalidateRect(hwnd, nullptr, FALSE);
    msgtest::log().take();
    std::vector<Painted> paints = update(hwnd);
    ASSERT_EQ(paints.size(), 1u);
    std::vector<msgtest::Seen> seen = msgtest::log().take();
    bool sentPaint = false;
    for (const msgtest::Seen& s : seen)
        sentPaint |= s.message == WM_PAINT && s.how == kSent;
    EXPECT_TRUE(sentPaint);
    EXPECT_TRUE(update(hwnd).empty());
    // Nothing is left over for the message loop either.
    msgtest::pumpMessages();
    EXPECT_TRUE(gPaints.empty());
}

// Left to the message loop, WM_PAINT comes once the posted messages are done, through the queue.
TEST_F(ApiPaint, QueuedPaintComesAfterPostedMessages) {
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    msgtest::log().take();
    for (int i = 0; i < 5 && msgtest::pumpMessages() > 0; ++i) {
    }
    std::vector<UINT> order;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.hwnd == hwnd && (s.message == WM_PAINT || s.message >= WM_USER)) {
            order.push_back(s.message);
            if (s.message == WM_PAINT) {
                EXPECT_EQ(s.how, static_cast<unsigned>(kPosted));
            }
        }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_PAINT}));
    ASSERT_EQ(gPaints.size(), 1u);
    EXPECT_TRUE(sameRect(gPaints[0].ps.rcPaint, RECT{0, 0, 200, 150}));
}

// The queue hands out posted messages first, then input, then WM_PAINT, and WM_TIMER last,
// whatever order they arose in.
class ApiQueueOrder : public ApiPaint {
protected:
    void SetUp() override {
        ApiPaint::SetUp();
        VekTestClockManual(TRUE);
    }
    void TearDown() override {
        KillTimer(hwnd, 7);
        VekTestClockManual(FALSE);
        ApiPaint::TearDown();
    }
    std::vector<UINT> drain() {
        msgtest::log().take();
        MSG msg;
        std::vector<UINT> order;
        for (int i = 0; i < 20 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (msg.hwnd == hwnd) order.push_back(msg.message);
            if (msg.message == WM_TIMER) KillTimer(hwnd, 7);
            msgtest::dispatch(msg);
        }
        return order;
    }
};

TEST_F(ApiQueueOrder, PaintComesAfterInputAndBeforeTimers) {
    SetTimer(hwnd, 7, 10, nullptr);
    VekTestClockAdvance(50);
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(VekTestInjectMouse(hwnd, WM_MOUSEMOVE, 5, 5));
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(ApiQueueOrder, PostedMessagesComeBeforeEarlierInput) {
    ASSERT_TRUE(VekTestInjectMouse(hwnd, WM_MOUSEMOVE, 5, 5));
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE}));
}

TEST_F(ApiPaint, RedrawWindowFlags) {
    struct Case {
        const char* name;
        UINT flags;
        bool paintedNow;
        bool leftInvalid;
    };
    const Case cases[] = {
        {"invalidate and update now", RDW_INVALIDATE | RDW_UPDATENOW, true, false},
        {"invalidate only", RDW_INVALIDATE, false, true},
        {"validate a part", RDW_VALIDATE, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        RECT part = {10, 10, 50, 50};
        if (c.flags & RDW_VALIDATE) InvalidateRect(hwnd, nullptr, FALSE);
        EXPECT_TRUE(RedrawWindow(hwnd, &part, nullptr, c.flags));
        EXPECT_EQ(!gPaints.empty(), c.paintedNow);
        if (c.paintedNow) {
            ASSERT_EQ(gPaints.size(), 1u);
            EXPECT_TRUE(sameRect(gPaints[0].ps.rcPaint, part)) << show(gPaints[0].ps.rcPaint);
        }
        BOOL any = FALSE;
        RECT r = updateRect(hwnd, &any);
        EXPECT_EQ(any != FALSE, c.leftInvalid);
        if (c.flags & RDW_VALIDATE) {
            // Only the named part was validated: the rest still spans the client.
            EXPECT_TRUE(sameRect(r, RECT{0, 0, 200, 150})) << show(r);
            EXPECT_TRUE(ValidateRect(hwnd, nullptr));
            EXPECT_TRUE(InvalidateRect(hwnd, &part, FALSE));
            EXPECT_TRUE(RedrawWindow(hwnd, &part, nullptr, RDW_VALIDATE));
            EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
        }
    }
}

TEST_F(ApiPaint, RedrawWindowReachesChildrenOnlyWhenAsked) {
    HWND parent = make(brushClass(), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 400, 100, 200, 150);
    HWND child = make(brushClass(), WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent);
    struct Case {
        const char* name;
        UINT flags;
        bool childPainted;
    };
    const Case cases[] = {
        {"RDW_ALLCHILDREN", RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN, true},
        {"RDW_NOCHILDREN", RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        RedrawWindow(parent, nullptr, nullptr, c.flags);
        bool parentPainted = false, childPainted = false;
        for (const Painted& p : gPaints) {
            parentPainted |= p.hwnd == parent;
            childPainted |= p.hwnd == child;
        }
        EXPECT_TRUE(parentPainted);
        EXPECT_EQ(childPainted, c.childPainted);
    }
}

TEST_F(ApiPaint, HiddenWindowsAreNotPainted) {
    ShowWindow(hwnd, SW_HIDE);
    settle();
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    msgtest::pumpMessages();
    EXPECT_TRUE(gPaints.empty());
}

// ---- Erasing ------------------------------------------------------------------------------------

// BeginPaint sends WM_ERASEBKGND when an invalidation asked for erasing; fErase then says whether
// the background is still to be erased (nobody answered the erase with nonzero).
TEST_F(ApiPaint, EraseRequestsAndFErase) {
    struct Case {
        const char* name;
        const char* cls;
        BOOL erase;
        bool procErases; // the procedure answers WM_ERASEBKGND with 1 itself
        bool eraseSent;
        BOOL fErase;
    };
    const Case cases[] = {
        {"class brush, erase asked", brushClass(), TRUE, false, true, FALSE},
        {"class brush, no erase asked", brushClass(), FALSE, false, false, FALSE},
        {"no brush, erase asked", bareClass(), TRUE, false, true, TRUE},
        {"no brush, procedure erases", bareClass(), TRUE, true, true, FALSE},
        {"no brush, no erase asked", bareClass(), FALSE, false, false, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.cls, WS_POPUP | WS_VISIBLE, 300, 300, 80, 60);
        settle();
        gReply = [&](HWND h, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (h != target || message != WM_ERASEBKGND) return std::nullopt;
            EXPECT_NE(reinterpret_cast<HDC>(wParam), nullptr);
            if (gInBeginPaint) gErased = true;
            if (c.procErases) return 1;
            return std::nullopt;
        };
        InvalidateRect(target, nullptr, c.erase);
        std::vector<Painted> paints = update(target);
        gReply = nullptr;
        ASSERT_EQ(paints.size(), 1u);
        EXPECT_EQ(paints[0].erasedBetween, c.eraseSent);
        EXPECT_EQ(paints[0].ps.fErase != FALSE, c.fErase != FALSE);
        DestroyWindow(target);
    }
}

// DefWindowProc erases with the class background, which may be a brush or a system colour index
// plus one.
TEST_F(ApiPaint, ClassBackgroundIsWhatErasingPaints) {
    // A class keeps its brush for the life of the process, so this one is never deleted.
    static HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    struct Case {
        const char* name;
        const char* cls;
        COLORREF expected;
    };
    const Case cases[] = {
        {"solid brush", paintClass(green, 0, "ApiPaintGreen"), RGB(0, 200, 0)},
        {"COLOR_HIGHLIGHT + 1",
         paintClass(reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_HIGHLIGHT + 1)), 0,
                    "ApiPaintHighlight"),
         GetSysColor(COLOR_HIGHLIGHT)},
        {"stock black brush",
         paintClass(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0, "ApiPaintBlack"),
         RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.cls, WS_POPUP | WS_VISIBLE, 300, 300, 40, 30);
        settle();
        InvalidateRect(target, nullptr, TRUE);
        UpdateWindow(target);
        HDC dc = GetDC(target);
        EXPECT_EQ(GetPixel(dc, 1, 1), c.expected);
        EXPECT_EQ(GetPixel(dc, 38, 28), c.expected);
        ReleaseDC(target, dc);
        DestroyWindow(target);
    }
}

// One erasing invalidation is enough, whatever later ones ask.
TEST_F(ApiPaint, EraseRequestAccumulates) {
    const RECT first = {0, 0, 20, 20}, second = {50, 50, 70, 70};
    for (BOOL eraseFirst : {TRUE, FALSE}) {
        SCOPED_TRACE(eraseFirst ? "erase asked first" : "erase asked second");
        InvalidateRect(hwnd, &first, eraseFirst);
        InvalidateRect(hwnd, &second, !eraseFirst);
        std::vector<Painted> paints = update(hwnd);
        ASSERT_EQ(paints.size(), 1u);
        EXPECT_TRUE(paints[0].erasedBetween);
    }
}

// The paint DC is clipped to the update region: drawing over the whole client changes only the
// invalid part, and GetClipBox reports it.
TEST_F(ApiPaint, PaintingIsClippedToTheUpdateRegion) {
    const COLORREF red = RGB(255, 0, 0);
    HBRUSH redBrush = CreateSolidBrush(red);
    RECT clip = {-1, -1, -1, -1};
    int clipType = ERROR;
    gReply = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != hwnd || message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        clipType = GetClipBox(hdc, &clip);
        RECT all = {0, 0, 200, 150};
        FillRect(hdc, &all, redBrush);
        EndPaint(h, &ps);
        return 0;
    };
    RECT part = {10, 10, 30, 30};
    InvalidateRect(hwnd, &part, FALSE);
    UpdateWindow(hwnd);
    gReply = nullptr;
    EXPECT_EQ(clipType, SIMPLEREGION);
    EXPECT_TRUE(sameRect(clip, part)) << show(clip);
    HDC window = GetDC(hwnd);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(GetPixel(window, 20, 20), red);
    EXPECT_EQ(GetPixel(window, 10, 10), red);
    EXPECT_NE(GetPixel(window, 30, 30), red);
    EXPECT_NE(GetPixel(window, 100, 100), red);
    EXPECT_NE(GetPixel(window, 5, 20), red);
    ReleaseDC(hwnd, window);
    DeleteObject(redBrush);
}

// ---- BeginPaint outside WM_PAINT, and resizing --------------------------------------------------

TEST_F(ApiPaint, BeginPaintWithNothingInvalidGivesAnEmptyRectangle) {
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(hwnd, &ps);
    EXPECT_NE(hdc, nullptr);
    EXPECT_EQ(ps.hdc, hdc);
    EXPECT_TRUE(ps.rcPaint.right <= ps.rcPaint.left || ps.rcPaint.bottom <= ps.rcPaint.top)
        << show(ps.rcPaint);
    EXPECT_TRUE(EndPaint(hwnd, &ps));
}

TEST_F(ApiPaint, BeginPaintValidatesWhatItPaints) {
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps{};
    ASSERT_NE(BeginPaint(hwnd, &ps), nullptr);
    EXPECT_TRUE(sameRect(ps.rcPaint, RECT{0, 0, 200, 150}));
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

TEST_F(ApiPaint, WideningInvalidatesTheNewPartOrAllWithHRedraw) {
    struct Case {
        const char* name;
        const char* cls;
        RECT mustBeInvalid;
    };
    const Case cases[] = {
        {"plain class", brushClass(), {80, 0, 120, 60}},
        {"CS_HREDRAW | CS_VREDRAW", redrawClass(), {0, 0, 120, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.cls, WS_POPUP | WS_VISIBLE, 300, 300, 80, 60);
        settle();
        SetWindowPos(target, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        BOOL any = FALSE;
        RECT r = updateRect(target, &any);
        EXPECT_TRUE(any);
        EXPECT_TRUE(contains(r, c.mustBeInvalid)) << show(r);
        DestroyWindow(target);
    }
}

TEST_F(ApiPaint, GetDCDoesNotValidate) {
    InvalidateRect(hwnd, nullptr, FALSE);
    HDC hdc = GetDC(hwnd);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(ReleaseDC(hwnd, hdc), 1);
    EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
}

} // namespace

} // namespace rules

// Painting visible windows: update regions, WM_PAINT made on demand, WM_ERASEBKGND through
// BeginPaint, paint DCs clipped to what was invalid, window regions and window pictures.
namespace uses {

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
    vektest::TempFolder folder("vek2-window-picture");
    std::string path = folder.file("window.png");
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

} // namespace uses
