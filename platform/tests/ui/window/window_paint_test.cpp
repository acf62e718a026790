// Invalidation and painting: update regions, WM_PAINT and WM_ERASEBKGND, paint DCs, what the
// screen shows of a window, and window pictures.
#include <windows.h>

#include <vektest.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/gdi_canvas.h"
#include "support/message_recorder.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Checked against the documented message order and against the pixels the screen shows.
namespace {

using msgtest::kPosted;
using msgtest::kSent;

// When set, paintProc hands each message to this reply before its own handling, and a returned
// value ends handling. Tests that set a lambda capturing locals by reference clear it again before
// those locals go out of scope.
msgtest::Reply gReply;

// What one WM_PAINT saw between its BeginPaint and EndPaint.
struct Painted {
    HWND hwnd;
    PAINTSTRUCT ps;
    // True only when BeginPaint returned a DC and the same handle was stored in ps.hdc.
    bool hadDC;
    bool erasedBetween; // WM_ERASEBKGND arrived inside BeginPaint
};
// Each WM_PAINT that paintProc handles itself is appended here after its EndPaint; settle and
// update clear it so a test sees only the paints it caused.
std::vector<Painted> gPaints;
// True only for the duration of the BeginPaint call, so a WM_ERASEBKGND seen while it is set was
// sent by BeginPaint itself; erasures sent at other times leave gErased alone.
bool gInBeginPaint = false;
bool gErased = false;

// Records every message first, then offers it to gReply; only when gReply is empty or returns
// std::nullopt does the default handling below run. Paints that gReply answers itself never reach
// gPaints.
LRESULT CALLBACK paintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    if (gReply) {
        if (std::optional<LRESULT> answer = gReply(hwnd, message, wParam, lParam)) return *answer;
    }
    // This runs after gReply, so when a reply answers WM_ERASEBKGND this line is skipped; that is
    // why the erase test's reply sets gErased itself.
    if (message == WM_ERASEBKGND && gInBeginPaint) gErased = true;
    if (message == WM_PAINT) {
        Painted p{hwnd, {}, false, false};
        // Both flags are reset just before BeginPaint so that erasedBetween reflects only this
        // paint's erase, not one left over from an earlier message.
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
    // The function-local static registers the class once, on first use, and every later call
    // returns the same name.
    static const char* name =
        paintClass(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), 0, "PaintBrush");
    return name;
}
const char* bareClass() {
    static const char* name = paintClass(nullptr, 0, "PaintBare");
    return name;
}
const char* greenClass() {
    // A class keeps its brush for the life of the process, so this one is never deleted.
    static const char* name = paintClass(CreateSolidBrush(RGB(0, 200, 0)), 0, "PaintGreen");
    return name;
}
const char* redrawClass() {
    // CS_HREDRAW and CS_VREDRAW make a size change invalidate the whole client, which the widening
    // test compares against the plain class.
    static const char* name = paintClass(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                                         CS_HREDRAW | CS_VREDRAW, "PaintRedraw");
    return name;
}

// Exact comparison; GetUpdateRect reports an empty update region as {0,0,0,0}, so the empty cases
// below are written that way.
bool sameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Containment with inclusive edges, used where only a lower bound on the invalid area can be
// checked because the system may invalidate more.
bool contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

// For example {10,20,30,40} prints as "(10,20)-(30,40)", appended to failure messages.
std::string show(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Each test starts with a visible, borderless 200x150 pop-up at (100,100), so its client is
// {0,0,200,150}, the whole-client rectangle many cases expect. Its first paint has already been
// pumped and forgotten.
class WindowPaint : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before anything is created so that no reply left from an earlier test can see
        // this test's messages.
        gReply = nullptr;
        hwnd = make(brushClass(), WS_POPUP | WS_VISIBLE, 100, 100, 200, 150);
        settle();
    }
    void TearDown() override {
        gReply = nullptr;
        for (HWND h : windows_) {
            // The IsWindow check is needed because many tests destroy their windows themselves,
            // and destroying a parent also destroys its children.
            if (IsWindow(h)) DestroyWindow(h);
        }
        settle();
    }
    // Only windows that were actually created are tracked for TearDown; callers get nullptr on
    // failure.
    HWND make(const char* cls, DWORD style, int x, int y, int w, int h, HWND parent = nullptr) {
        HWND created =
            CreateWindowEx(0, cls, "paint", style, x, y, w, h, parent, nullptr, nullptr, nullptr);
        if (created) windows_.push_back(created);
        return created;
    }
    // Lets every pending paint and posted message run, then forgets them.
    void settle() {
        // At most five rounds, stopping as soon as a round dispatches nothing, so a window that
        // keeps causing new messages cannot hold the test up.
        for (int i = 0; i < 5 && msgtest::pumpMessages() > 0; ++i) {
        }
        // The log and the recorded paints are dropped so that what a test later inspects comes
        // only from its own actions.
        msgtest::log().take();
        gPaints.clear();
    }
    // Paints now; returns the paints UpdateWindow caused before returning.
    std::vector<Painted> update(HWND target) {
        // Cleared first so that the vector returned holds exactly the paints this UpdateWindow
        // sent.
        gPaints.clear();
        EXPECT_TRUE(UpdateWindow(target));
        std::vector<Painted> out;
        // The swap hands over the paints and leaves gPaints empty for the next call.
        out.swap(gPaints);
        return out;
    }
    RECT updateRect(HWND target, BOOL* any = nullptr) {
        // The -1 sentinel makes it visible when GetUpdateRect did not write the rectangle.
        RECT r = {-1, -1, -1, -1};
        // FALSE asks GetUpdateRect not to erase; any is the return value, nonzero when the update
        // region is not empty.
        BOOL result = GetUpdateRect(target, &r, FALSE);
        if (any) *any = result;
        return r;
    }
    HWND hwnd = nullptr;
    std::vector<HWND> windows_;
};

// ---- The update region --------------------------------------------------------------------------

TEST_F(WindowPaint, NothingToPaintMeansNoPaintMessage) {
    // any starts TRUE so the check proves GetUpdateRect actually wrote FALSE.
    BOOL any = TRUE;
    RECT r = updateRect(hwnd, &any);
    EXPECT_FALSE(any);
    EXPECT_TRUE(sameRect(r, RECT{0, 0, 0, 0})) << show(r);
    EXPECT_TRUE(update(hwnd).empty());
}

// Each case starts from an empty update region, applies its operations in order, then checks the
// bounding box from GetUpdateRect and the rcPaint of the single resulting paint. For example,
// joining {10,10,20,20} and {50,60,70,80} gives the box {10,10,70,80}, and {0,0,100,100} minus
// {0,0,100,50} leaves {0,50,100,100}.
TEST_F(WindowPaint, UpdateRegionIsBuiltAndCutByRectangles) {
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
        // Empties the region so that one case's leftovers cannot reach the next.
        ValidateRect(hwnd, nullptr);
        for (const Op& op : c.ops) {
            // whole maps to a null rectangle, which means the whole client for both calls.
            const RECT* rect = op.whole ? nullptr : &op.rect;
            EXPECT_TRUE(op.invalidate ? InvalidateRect(hwnd, rect, FALSE)
                                      : ValidateRect(hwnd, rect));
        }
        // Starts at the opposite of the expected answer, so the check fails if GetUpdateRect left
        // any untouched.
        BOOL any = !c.any;
        RECT r = updateRect(hwnd, &any);
        EXPECT_EQ(any != FALSE, c.any);
        EXPECT_TRUE(sameRect(r, c.box)) << show(r);
        std::vector<Painted> paints = update(hwnd);
        if (c.any) {
            ASSERT_EQ(paints.size(), 1u);
            // rcPaint must equal the same bounding box GetUpdateRect reported before painting.
            EXPECT_TRUE(sameRect(paints[0].ps.rcPaint, c.box)) << show(paints[0].ps.rcPaint);
            EXPECT_TRUE(paints[0].hadDC);
        } else {
            EXPECT_TRUE(paints.empty());
        }
        // After the paint nothing is left, because BeginPaint validated the whole update region.
        EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    }
}

// {20,20,60,50} minus the strip {0,0,40,150} leaves {40,20,60,50}: the left 20 columns of the
// invalid part are removed.
TEST_F(WindowPaint, RegionsInvalidateAndValidateToo) {
    HRGN region = CreateRectRgn(20, 20, 60, 50);
    EXPECT_TRUE(InvalidateRgn(hwnd, region, FALSE));
    RECT r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{20, 20, 60, 50})) << show(r);
    HRGN left = CreateRectRgn(0, 0, 40, 150);
    EXPECT_TRUE(ValidateRgn(hwnd, left));
    r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{40, 20, 60, 50})) << show(r);
    // The calls do not take over the regions, so the test deletes them itself.
    DeleteObject(region);
    DeleteObject(left);
}

// ---- When painting happens ----------------------------------------------------------------------

// Inverted rectangles are empty, not huge.
TEST_F(WindowPaint, InvertedRectanglesInvalidateNothing) {
    // left is greater than right and top is greater than bottom, so this rectangle covers no
    // pixels.
    const RECT inverted = {50, 40, 10, 20};
    // The call still reports success while adding nothing to the region, as the next line checks.
    EXPECT_TRUE(InvalidateRect(hwnd, &inverted, TRUE));
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
    // Now the whole client is invalid; validating the inverted rectangle must remove nothing,
    // leaving {0,0,200,150}.
    InvalidateRect(hwnd, nullptr, FALSE);
    EXPECT_TRUE(ValidateRect(hwnd, &inverted));
    RECT r = updateRect(hwnd);
    EXPECT_TRUE(sameRect(r, RECT{0, 0, 200, 150})) << show(r);
}

// UpdateWindow sends WM_PAINT straight to the procedure, before it returns, and only once.
TEST_F(WindowPaint, UpdateWindowPaintsSynchronouslyOnce) {
    InvalidateRect(hwnd, nullptr, FALSE);
    // The log is cleared after the invalidation so only messages caused by UpdateWindow are
    // inspected.
    msgtest::log().take();
    std::vector<Painted> paints = update(hwnd);
    ASSERT_EQ(paints.size(), 1u);
    std::vector<msgtest::Seen> seen = msgtest::log().take();
    bool sentPaint = false;
    for (const msgtest::Seen& s : seen)
        sentPaint |= s.message == WM_PAINT && s.how == kSent;
    EXPECT_TRUE(sentPaint);
    // A second UpdateWindow finds an empty region and sends nothing.
    EXPECT_TRUE(update(hwnd).empty());
    // Nothing is left over for the message loop either.
    msgtest::pumpMessages();
    EXPECT_TRUE(gPaints.empty());
}

// Left to the message loop, WM_PAINT comes once the posted messages are done, through the queue.
TEST_F(WindowPaint, QueuedPaintComesAfterPostedMessages) {
    // The invalidation comes before both posts, yet WM_PAINT is expected last, since the queue
    // only produces it once no posted message remains.
    InvalidateRect(hwnd, nullptr, FALSE);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    msgtest::log().take();
    for (int i = 0; i < 5 && msgtest::pumpMessages() > 0; ++i) {
    }
    std::vector<UINT> order;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        // Only this window's WM_PAINT and its WM_USER range messages are kept; other traffic
        // during pumping is ignored.
        if (s.hwnd == hwnd && (s.message == WM_PAINT || s.message >= WM_USER)) {
            order.push_back(s.message);
            if (s.message == WM_PAINT) {
                // The paint arrived through the message loop, so the recorder marks it as posted
                // rather than sent.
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
class WindowQueueOrder : public WindowPaint {
protected:
    void SetUp() override {
        WindowPaint::SetUp();
        VekTestClockManual(TRUE);
    }
    void TearDown() override {
        // Timer 7 is killed here too in case a test stopped before drain removed it.
        KillTimer(hwnd, 7);
        VekTestClockManual(FALSE);
        WindowPaint::TearDown();
    }
    // Takes at most 20 messages from the queue, records in order those addressed to the fixture
    // window, and dispatches each. The timer is killed on its first WM_TIMER so it cannot come
    // round again.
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

TEST_F(WindowQueueOrder, PaintComesAfterInputAndBeforeTimers) {
    // The timer is set first and made due by advancing the clock 50 ms past its 10 ms period; the
    // invalidation and the input follow, yet the expected order is input, paint, timer.
    SetTimer(hwnd, 7, 10, nullptr);
    VekTestClockAdvance(50);
    InvalidateRect(hwnd, nullptr, FALSE);
    ASSERT_TRUE(VekTestInjectMouse(hwnd, WM_MOUSEMOVE, 5, 5));
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_MOUSEMOVE, WM_PAINT, WM_TIMER}));
}

TEST_F(WindowQueueOrder, PostedMessagesComeBeforeEarlierInput) {
    // The mouse move is queued before the post, but the posted message must still come out first.
    ASSERT_TRUE(VekTestInjectMouse(hwnd, WM_MOUSEMOVE, 5, 5));
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(drain(), (std::vector<UINT>{WM_USER + 1, WM_MOUSEMOVE}));
}

// Every case acts on the part {10,10,50,50}, checking whether RedrawWindow painted before
// returning and whether anything stays invalid.
TEST_F(WindowPaint, RedrawWindowFlags) {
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
        // settle pumps the paint left pending by the previous case, so each case starts with an
        // empty update region and an empty gPaints.
        settle();
        RECT part = {10, 10, 50, 50};
        // RDW_VALIDATE needs an invalid region to cut from, so the whole client is invalidated
        // first.
        if (c.flags & RDW_VALIDATE) InvalidateRect(hwnd, nullptr, FALSE);
        EXPECT_TRUE(RedrawWindow(hwnd, &part, nullptr, c.flags));
        // With gPaints emptied by settle, any entry here came from RedrawWindow itself, without
        // pumping.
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
            // Second check: when the region is exactly the part, validating that same part through
            // RedrawWindow leaves nothing.
            EXPECT_TRUE(ValidateRect(hwnd, nullptr));
            EXPECT_TRUE(InvalidateRect(hwnd, &part, FALSE));
            EXPECT_TRUE(RedrawWindow(hwnd, &part, nullptr, RDW_VALIDATE));
            EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
        }
    }
}

TEST_F(WindowPaint, RedrawWindowReachesChildrenOnlyWhenAsked) {
    // The 200x150 parent sits at (400,100) with a 50x50 child at (10,10); WS_CLIPCHILDREN keeps
    // the parent's invalidation from covering the child, so only RDW_ALLCHILDREN can reach it.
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

TEST_F(WindowPaint, HiddenWindowsAreNotPainted) {
    // The window is hidden and the hide is settled first, so only the invalidation below could
    // cause a paint; neither UpdateWindow nor the queue may produce one.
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
TEST_F(WindowPaint, EraseRequestsAndFErase) {
    // Each case creates its own 80x60 window from the class under test, so the erase behaviour
    // comes from that class's background brush.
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
        // Returning 1 skips paintProc's own erase check, so the reply sets gErased itself.
        // Returning nullopt lets DefWindowProc erase with the class brush. With no brush, nothing
        // answers nonzero, so fErase stays TRUE.
        gReply = [&](HWND h, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
            if (h != target || message != WM_ERASEBKGND) return std::nullopt;
            EXPECT_NE(reinterpret_cast<HDC>(wParam), nullptr);
            if (gInBeginPaint) gErased = true;
            if (c.procErases) return 1;
            return std::nullopt;
        };
        InvalidateRect(target, nullptr, c.erase);
        std::vector<Painted> paints = update(target);
        // Cleared before the assertions, because a failing ASSERT returns early and the lambda
        // holds references to c and target.
        gReply = nullptr;
        ASSERT_EQ(paints.size(), 1u);
        EXPECT_EQ(paints[0].erasedBetween, c.eraseSent);
        EXPECT_EQ(paints[0].ps.fErase != FALSE, c.fErase != FALSE);
        // Each case's window is destroyed here; TearDown's IsWindow check then skips it.
        DestroyWindow(target);
    }
}

// DefWindowProc erases with the class background, which may be a brush or a system colour index
// plus one.
TEST_F(WindowPaint, ClassBackgroundIsWhatErasingPaints) {
    struct Case {
        const char* name;
        const char* cls;
        COLORREF expected;
    };
    // The expected colours are worked out when the table is built; for the system colour case the
    // class background is COLOR_HIGHLIGHT plus one, and the expected pixel is
    // GetSysColor(COLOR_HIGHLIGHT).
    const Case cases[] = {
        {"solid brush", greenClass(), RGB(0, 200, 0)},
        {"COLOR_HIGHLIGHT + 1",
         paintClass(reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_HIGHLIGHT + 1)), 0,
                    "PaintHighlight"),
         GetSysColor(COLOR_HIGHLIGHT)},
        {"stock black brush",
         paintClass(static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 0, "PaintBlack"),
         RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND target = make(c.cls, WS_POPUP | WS_VISIBLE, 300, 300, 40, 30);
        settle();
        InvalidateRect(target, nullptr, TRUE);
        UpdateWindow(target);
        HDC dc = GetDC(target);
        // Pixels near opposite corners of the 40x30 client show that the erase covered the whole
        // area, not only a part.
        EXPECT_EQ(GetPixel(dc, 1, 1), c.expected);
        EXPECT_EQ(GetPixel(dc, 38, 28), c.expected);
        ReleaseDC(target, dc);
        DestroyWindow(target);
    }
}

// One erasing invalidation is enough, whatever later ones ask.
TEST_F(WindowPaint, EraseRequestAccumulates) {
    // Two disjoint invalidations, only one of which asks for erasing; the loop tries the erase
    // request in each position, and each paint empties the region before the next round.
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
TEST_F(WindowPaint, PaintingIsClippedToTheUpdateRegion) {
    const COLORREF red = RGB(255, 0, 0);
    HBRUSH redBrush = CreateSolidBrush(red);
    RECT clip = {-1, -1, -1, -1};
    int clipType = ERROR;
    // The reply paints itself, so this paint is not recorded in gPaints; it captures the clip box
    // and then fills the whole client red.
    gReply = [&](HWND h, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (h != hwnd || message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(h, &ps);
        // GetClipBox returns SIMPLEREGION when the clip is a single rectangle, and its box should
        // be exactly the invalid part.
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
    // The part {10,10,30,30} includes its left and top edges but not its right and bottom ones, so
    // (10,10) is red and (30,30) is not; (5,20) lies left of the part.
    EXPECT_EQ(GetPixel(window, 20, 20), red);
    EXPECT_EQ(GetPixel(window, 10, 10), red);
    EXPECT_NE(GetPixel(window, 30, 30), red);
    EXPECT_NE(GetPixel(window, 100, 100), red);
    EXPECT_NE(GetPixel(window, 5, 20), red);
    ReleaseDC(hwnd, window);
    DeleteObject(redBrush);
}

// ---- BeginPaint outside WM_PAINT, and resizing --------------------------------------------------

TEST_F(WindowPaint, BeginPaintWithNothingInvalidGivesAnEmptyRectangle) {
    // Called with nothing invalid and outside WM_PAINT: a DC is still returned, but rcPaint has no
    // area.
    PAINTSTRUCT ps{};
    HDC hdc = BeginPaint(hwnd, &ps);
    EXPECT_NE(hdc, nullptr);
    EXPECT_EQ(ps.hdc, hdc);
    EXPECT_TRUE(ps.rcPaint.right <= ps.rcPaint.left || ps.rcPaint.bottom <= ps.rcPaint.top)
        << show(ps.rcPaint);
    EXPECT_TRUE(EndPaint(hwnd, &ps));
}

// BeginPaint and EndPaint called directly, without a WM_PAINT, still validate the whole update
// region.
TEST_F(WindowPaint, BeginPaintValidatesWhatItPaints) {
    InvalidateRect(hwnd, nullptr, FALSE);
    PAINTSTRUCT ps{};
    ASSERT_NE(BeginPaint(hwnd, &ps), nullptr);
    EXPECT_TRUE(sameRect(ps.rcPaint, RECT{0, 0, 200, 150}));
    EndPaint(hwnd, &ps);
    EXPECT_FALSE(GetUpdateRect(hwnd, nullptr, FALSE));
}

// Widening an 80x60 window to 120x60 must invalidate at least the new strip {80,0,120,60} for a
// plain class, and the whole {0,0,120,60} with CS_HREDRAW and CS_VREDRAW; contains allows more to
// be invalid.
TEST_F(WindowPaint, WideningInvalidatesTheNewPartOrAllWithHRedraw) {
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
        // SWP_NOMOVE makes the 0,0 position arguments ignored, so only the size changes.
        SetWindowPos(target, nullptr, 0, 0, 120, 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        BOOL any = FALSE;
        RECT r = updateRect(target, &any);
        EXPECT_TRUE(any);
        EXPECT_TRUE(contains(r, c.mustBeInvalid)) << show(r);
        DestroyWindow(target);
    }
}

// Taking and releasing a window DC leaves the update region alone; ReleaseDC returns 1 when it
// released the DC.
TEST_F(WindowPaint, GetDCDoesNotValidate) {
    InvalidateRect(hwnd, nullptr, FALSE);
    HDC hdc = GetDC(hwnd);
    ASSERT_NE(hdc, nullptr);
    EXPECT_EQ(ReleaseDC(hwnd, hdc), 1);
    EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE));
}

// ---- What the screen shows ----------------------------------------------------------------------

// The paints one window got, of those gPaints holds.
std::vector<Painted> paintsOf(HWND target) {
    // Filtering matters because pumping can paint other windows too, such as the fixture's pop-up.
    std::vector<Painted> out;
    for (const Painted& p : gPaints)
        if (p.hwnd == target) out.push_back(p);
    return out;
}

TEST_F(WindowPaint, ShowingPaintsOnceWithErase) {
    // Created without WS_VISIBLE, so no paint may happen until ShowWindow.
    HWND target = make(greenClass(), WS_POPUP, 300, 300, 40, 30);
    settle();
    EXPECT_TRUE(paintsOf(target).empty()) << "a hidden window has nothing to paint";
    ShowWindow(target, SW_SHOW);
    msgtest::pumpMessages();
    std::vector<Painted> paints = paintsOf(target);
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_TRUE(paints[0].erasedBetween);
    // The first paint covers the whole 40x30 client, and BeginPaint sent an erase during it.
    EXPECT_TRUE(sameRect(paints[0].ps.rcPaint, RECT{0, 0, 40, 30})) << show(paints[0].ps.rcPaint);
    gPaints.clear();
    msgtest::pumpMessages();
    EXPECT_TRUE(paintsOf(target).empty()) << "EndPaint left nothing to paint";
    // (39,29) is the last pixel inside the 40x30 client, so the green class brush reached the far
    // corner.
    EXPECT_EQ(windowPixel(target, 39, 29), RGB(0, 200, 0));
}

// Windows shows what a GetDC draws without waiting for ReleaseDC; so does the layer, by the end of
// the next look at the queue. The screen is read back, not the window's own image.
TEST_F(WindowPaint, WindowDcDrawingReachesTheScreenWithoutRelease) {
    HWND top = make(greenClass(), WS_POPUP | WS_VISIBLE, 300, 300, 40, 30);
    // The child's 20x10 client lies inside the pop-up's at (10,10); its DC clips the 40x30 fill to
    // that client, and points (2,2) and (3,3) are inside both windows.
    HWND child = make(greenClass(), WS_CHILD | WS_VISIBLE, 10, 10, 20, 10, top);
    settle();
    struct Case {
        const char* what;
        HWND target;
        COLORREF color;
    };
    for (const Case& c : {Case{"pop-up", top, RGB(0, 0, 255)}, Case{"child", child, RGB(255, 255, 0)}}) {
        SCOPED_TRACE(c.what);
        COLORREF shown = 0;
        ASSERT_TRUE(VekTestShownPixel(c.target, 2, 2, &shown));
        EXPECT_EQ(shown, RGB(0, 200, 0)) << "erased on showing";
        HDC hdc = GetDC(c.target);
        HBRUSH brush = CreateSolidBrush(c.color);
        RECT all{0, 0, 40, 30};
        FillRect(hdc, &all, brush);
        // Deleting the brush right after FillRect is fine, because the fill has already been
        // drawn.
        DeleteObject(brush);
        // One look at the queue, then the screen is read while the DC is still held.
        msgtest::pumpMessages();
        ASSERT_TRUE(VekTestShownPixel(c.target, 2, 2, &shown));
        EXPECT_EQ(shown, c.color) << "shown though the DC is still held";
        // Drawn again on the same DC, later: still shown.
        SetPixel(hdc, 3, 3, RGB(0, 0, 0));
        msgtest::pumpMessages();
        ASSERT_TRUE(VekTestShownPixel(c.target, 3, 3, &shown));
        EXPECT_EQ(shown, RGB(0, 0, 0));
        EXPECT_EQ(ReleaseDC(c.target, hdc), 1);
    }
}

// A broken theme's sizes: the window lives, paints what a screen could show, and never wraps.
TEST_F(WindowPaint, AbsurdSizesPaintWithoutHarm) {
    struct Case {
        const char* what;
        int width, height;
        int clientWidth, clientHeight;
    };
    // For INT_MAX the client may be smaller than asked, only at most INT_MAX-10; negative sizes
    // must give an empty client.
    const Case cases[] = {
        {"huge", 100000, 100000, 100000, 100000},
        {"to the end of the coordinates", INT_MAX, INT_MAX, INT_MAX - 10, INT_MAX - 10},
        {"negative", -50, -70, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND target = make(greenClass(), WS_POPUP | WS_VISIBLE, 10, 10, c.width, c.height);
        ASSERT_TRUE(target);
        HWND child = make(greenClass(), WS_CHILD | WS_VISIBLE, 5, 5, c.width, c.height, target);
        settle();
        RECT client, window;
        GetClientRect(target, &client);
        // The toolkit may hold a window to a smaller size it can handle.
        EXPECT_LE(client.right, c.clientWidth);
        // The client must have a width exactly when the case expects one, so a negative size
        // cannot become a positive width.
        EXPECT_EQ(client.right > 0, c.clientWidth > 0);
        EXPECT_LE(client.bottom, c.clientHeight);
        GetWindowRect(child, &window);
        // These hold only if the child's position plus its size did not wrap past INT_MAX into
        // negative coordinates.
        EXPECT_GE(window.right, window.left);
        EXPECT_GE(window.bottom, window.top);
        InvalidateRect(target, nullptr, TRUE);
        EXPECT_TRUE(UpdateWindow(target));
        // Only a window with a client area has a pixel to read back.
        if (c.clientWidth > 0) {
            EXPECT_EQ(windowPixel(target, 1, 1), RGB(0, 200, 0)) << "painted";
        }
        DestroyWindow(target);
    }
}

TEST_F(WindowPaint, DcOfADestroyedWindowDrawsNowhere) {
    HWND target = make(greenClass(), WS_POPUP | WS_VISIBLE, 300, 300, 20, 20);
    settle();
    // The DC is taken while the window exists and kept after DestroyWindow; drawing on it must not
    // fail, and ReleaseDC with no window still reports 1.
    HDC hdc = GetDC(target);
    DestroyWindow(target);
    settle();
    RECT all{0, 0, 20, 20};
    EXPECT_NE(FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), -1)
        << "drawing on it is harmless";
    SetPixel(hdc, 5, 5, RGB(1, 2, 3));
    EXPECT_EQ(ReleaseDC(nullptr, hdc), 1);
}

TEST_F(WindowPaint, DefaultPaintingValidatesAndErasesWithTheClassBrush) {
    HWND target = make(greenClass(), WS_POPUP | WS_VISIBLE, 300, 300, 10, 10);
    settle();
    // With DefWindowProc as the procedure, paintProc no longer sees this window's messages;
    // DefWindowProc's own WM_PAINT handling calls BeginPaint and EndPaint, and that pair erases
    // with the class brush.
    SetWindowLongPtr(target, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProc));
    InvalidateRect(target, nullptr, TRUE);
    auto paintMessages = [&] {
        int paints = 0;
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The bool adds 1 for each WM_PAINT addressed to the target; every message is still
            // dispatched, so the paint actually happens.
            paints += msg.message == WM_PAINT && msg.hwnd == target;
            DispatchMessage(&msg);
        }
        return paints;
    };
    EXPECT_EQ(paintMessages(), 1);
    EXPECT_EQ(paintMessages(), 0) << "DefWindowProc's BeginPaint / EndPaint emptied the update region";
    EXPECT_EQ(windowPixel(target, 5, 5), RGB(0, 200, 0)) << "and erased with the class brush";
}

// Invalidating a parent reaches its children through the queue unless it clips them; with
// RDW_ALLCHILDREN RedrawWindow paints them at once either way.
TEST_F(WindowPaint, InvalidatingAParentReachesChildrenUnlessItClipsThem) {
    struct Case {
        const char* what;
        DWORD parentStyle;
        bool childPainted;
    };
    // Each case builds a 100x100 parent with a 20x20 child at (10,10); only the parent's style
    // differs.
    for (const Case& c : {Case{"plain parent", 0, true}, Case{"WS_CLIPCHILDREN", WS_CLIPCHILDREN, false}}) {
        SCOPED_TRACE(c.what);
        HWND parent = make(brushClass(), WS_POPUP | WS_VISIBLE | c.parentStyle, 400, 100, 100, 100);
        HWND child = make(brushClass(), WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent);
        settle();
        // A queued paint for the child is expected only for the plain parent; WS_CLIPCHILDREN
        // keeps the invalidation out of the child's area.
        InvalidateRect(parent, nullptr, FALSE);
        msgtest::pumpMessages();
        EXPECT_EQ(paintsOf(parent).size(), 1u);
        EXPECT_EQ(paintsOf(child).size(), c.childPainted ? 1u : 0u);
        // Drops the paints counted so far, so the next counts come only from RedrawWindow.
        settle();
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(paintsOf(parent).size(), 1u) << "painted at once";
        EXPECT_EQ(paintsOf(child).size(), 1u);
        DestroyWindow(parent);
    }
}

TEST_F(WindowPaint, WindowPictureIsSaved) {
    // The 40x40 parent with its 10x10 child is saved as one picture; only the PNG header is
    // checked.
    HWND parent = make(greenClass(), WS_POPUP | WS_VISIBLE, 300, 300, 40, 40);
    make(brushClass(), WS_CHILD | WS_VISIBLE, 10, 10, 10, 10, parent);
    settle();
    vektest::TempFolder folder("vek2-window-picture");
    std::string path = folder.file("window.png");
    ASSERT_TRUE(VekTestSaveWindowImage(parent, path.c_str()));
    std::ifstream file(path, std::ios::binary);
    // 24 bytes is enough to reach the IHDR width and height fields.
    unsigned char header[24] = {};
    file.read(reinterpret_cast<char*>(header), sizeof header);
    ASSERT_TRUE(file) << "a whole PNG header";
    // Byte 1 of the PNG signature is 'P'. IHDR stores the width big-endian at bytes 16 to 19 and
    // the height at 20 to 23, so for 40 only the last byte of each is nonzero.
    EXPECT_EQ(header[1], 'P');
    EXPECT_EQ(header[19], 40) << "IHDR width";
    EXPECT_EQ(header[23], 40) << "IHDR height";
    // A null window gives FALSE, not a picture.
    EXPECT_FALSE(VekTestSaveWindowImage(nullptr, path.c_str()));
}

} // namespace
