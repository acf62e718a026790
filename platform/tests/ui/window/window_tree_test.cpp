// Creating and destroying windows and the tree and z-order they form: parents, owners, siblings,
// the topmost band.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/message_recorder.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using msgtest::Expected;
using msgtest::expectOnly;
using msgtest::kLParam;
using msgtest::kSent;
using msgtest::kWParam;

msgtest::Reply gReply;

// Every message is logged before it is answered, so the log also holds messages whose answer a
// test's gReply overrides.
LRESULT CALLBACK treeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    return msgtest::answer(gReply, hwnd, message, wParam, lParam);
}

// The static initialiser runs on the first call only and registers the class then; later calls
// just return the name. The result of RegisterClass is not checked.
const char* treeClass() {
    static const char* name = [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = treeProc;
        wc.lpszClassName = "TreeWindow";
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClass(&wc);
        return "TreeWindow";
    }();
    return name;
}

class WindowTree : public ::testing::Test {
protected:
    // The class is registered before any make() call. Pending messages from earlier work are
    // pumped and then taken from the log, so each test's checks start from its own messages.
    void SetUp() override {
        treeClass();
        gReply = nullptr;
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    // IsWindow is checked because tests destroy some windows themselves, and destroying a parent
    // or owner also takes the windows below it. The pump and take afterwards keep teardown
    // messages out of the next test's log.
    void TearDown() override {
        gReply = nullptr;
        for (HWND hwnd : windows_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    // For a child window the hMenu slot carries the control ID, so id is widened through INT_PTR
    // into it. Only handles that were created are recorded, so a failed creation adds no null
    // entry.
    HWND make(DWORD style, int x, int y, int w, int h, HWND parent = nullptr, int id = 0,
              DWORD exStyle = 0) {
        HWND hwnd =
            CreateWindowEx(exStyle, treeClass(), "tree", style, x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        if (hwnd) windows_.push_back(hwnd);
        return hwnd;
    }
    // The geometry 40,30 and 200x150 is the one the hidden pop-up test expects in WM_MOVE and
    // WM_SIZE.
    HWND popup(bool visible = true) {
        return make(WS_POPUP | (visible ? WS_VISIBLE : 0), 40, 30, 200, 150);
    }
    // Can hold handles that are already destroyed; TearDown skips those.
    std::vector<HWND> windows_;
};

// ---- Creation ----------------------------------------------------------------------------------

TEST_F(WindowTree, HiddenPopupCreationSendsCreateThenSizeAndMove) {
    HWND hwnd = make(WS_POPUP, 40, 30, 200, 150);
    ASSERT_NE(hwnd, nullptr);
    // WM_SHOWWINDOW is filtered for but absent from the expected list, so a hidden window must not
    // get one. A borderless pop-up's client area equals its window, so WM_SIZE packs 200x150 and
    // WM_MOVE packs the origin 40,30.
    expectOnly({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW},
               {
                   {hwnd, WM_NCCREATE, kSent},
                   {hwnd, WM_NCCALCSIZE, kSent | kWParam, FALSE},
                   {hwnd, WM_CREATE, kSent},
                   {hwnd, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(200, 150)},
                   {hwnd, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(40, 30)},
               },
               "hidden pop-up");
    EXPECT_FALSE(IsWindowVisible(hwnd));
}

TEST_F(WindowTree, VisibleChildCreationNotifiesParentThenShows) {
    HWND parent = popup();
    ASSERT_NE(parent, nullptr);
    // Drops the parent's own creation messages so only the child's creation is compared.
    msgtest::log().take();
    HWND child = make(WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, parent, 7);
    ASSERT_NE(child, nullptr);
    // The parent hears of the child after WM_MOVE and before any showing. Its wParam packs
    // WM_CREATE in the low word and the ID 7 in the high word. WS_VISIBLE is applied only once
    // creation is done, hence WM_SHOWWINDOW and the position messages come last.
    expectOnly({WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_PARENTNOTIFY,
                WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED},
               {
                   {child, WM_NCCREATE, kSent},
                   {child, WM_NCCALCSIZE, kSent | kWParam, FALSE},
                   {child, WM_CREATE, kSent},
                   {child, WM_SIZE, kSent | kWParam | kLParam, SIZE_RESTORED, MAKELPARAM(50, 40)},
                   {child, WM_MOVE, kSent | kLParam, 0, MAKELPARAM(10, 20)},
                   {parent, WM_PARENTNOTIFY, kSent | kWParam | kLParam, MAKEWPARAM(WM_CREATE, 7),
                    reinterpret_cast<LPARAM>(child)},
                   {child, WM_SHOWWINDOW, kSent | kWParam | kLParam, TRUE, 0},
                   {child, WM_WINDOWPOSCHANGING, kSent},
                   {child, WM_WINDOWPOSCHANGED, kSent},
               },
               "visible child");
    EXPECT_TRUE(IsWindowVisible(child));
}

TEST_F(WindowTree, NoParentNotifyStyleKeepsParentUninformed) {
    HWND parent = popup();
    msgtest::log().take();
    HWND child = make(WS_CHILD, 0, 0, 10, 10, parent, 3, WS_EX_NOPARENTNOTIFY);
    ASSERT_NE(child, nullptr);
    DestroyWindow(child);
    // Only WM_PARENTNOTIFY is filtered, with nothing expected, so neither the creation nor the
    // destruction of this child may notify the parent.
    expectOnly({WM_PARENTNOTIFY}, {}, "WS_EX_NOPARENTNOTIFY child");
}

TEST_F(WindowTree, CreateStructCarriesTheCallersArguments) {
    HWND parent = popup();
    // Static so that its address stays valid and can be recognised in lpCreateParams.
    static int marker;
    // The strings are copied because the CREATESTRUCT pointers are valid only while the message is
    // being handled. parentKnowsChildYet starts true but is overwritten whenever the message
    // arrives.
    struct Captured {
        bool seen = false;
        CREATESTRUCT cs{};
        std::string name, cls;
        bool parentKnowsChildYet = true;
    } nc, create;
    // Returning nullopt leaves both messages to the usual handling, so creation goes on while the
    // handler only observes.
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (message != WM_NCCREATE && message != WM_CREATE) return std::nullopt;
        Captured& c = message == WM_NCCREATE ? nc : create;
        c.seen = true;
        c.cs = *reinterpret_cast<CREATESTRUCT*>(lParam);
        c.name = c.cs.lpszName ? c.cs.lpszName : "";
        // lpszClass can be an atom rather than a string; IS_INTRESOURCE detects that, and the name
        // is then left empty.
        c.cls = c.cs.lpszClass && !IS_INTRESOURCE(c.cs.lpszClass) ? c.cs.lpszClass : "";
        c.parentKnowsChildYet = GetParent(hwnd) == parent;
        return std::nullopt;
    };
    // Created directly because make() passes no creation parameter, so the handle is added to
    // windows_ by hand for TearDown.
    HWND child = CreateWindowEx(WS_EX_TRANSPARENT, treeClass(), "Caption", WS_CHILD | WS_TABSTOP, 5,
                                6, 70, 80, parent, reinterpret_cast<HMENU>(42), nullptr, &marker);
    ASSERT_NE(child, nullptr);
    windows_.push_back(child);
    for (const Captured* c : {&nc, &create}) {
        SCOPED_TRACE(c == &nc ? "WM_NCCREATE" : "WM_CREATE");
        ASSERT_TRUE(c->seen);
        EXPECT_EQ(c->cs.lpCreateParams, &marker);
        EXPECT_EQ(c->cs.hwndParent, parent);
        EXPECT_EQ(c->cs.hMenu, reinterpret_cast<HMENU>(42));
        EXPECT_EQ(c->cs.x, 5);
        EXPECT_EQ(c->cs.y, 6);
        EXPECT_EQ(c->cs.cx, 70);
        EXPECT_EQ(c->cs.cy, 80);
        // Only the requested bits are compared, since the created window's style may carry more.
        EXPECT_EQ(static_cast<DWORD>(c->cs.style) & (WS_CHILD | WS_TABSTOP),
                  static_cast<DWORD>(WS_CHILD | WS_TABSTOP));
        EXPECT_TRUE(c->cs.dwExStyle & WS_EX_TRANSPARENT);
        EXPECT_EQ(c->name, "Caption");
        EXPECT_EQ(c->cls, "TreeWindow");
        EXPECT_TRUE(c->parentKnowsChildYet);
    }
    // The hMenu value 42 becomes the child's ID.
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 42);
}

// WM_NCCREATE answering FALSE and WM_CREATE answering -1 both refuse the window; the second has
// already built it, so its clean-up messages must still arrive or per-window state would leak.
TEST_F(WindowTree, RefusedCreationReturnsNullAndCleansUp) {
    struct Case {
        UINT refuse;
        LRESULT answer;
        // When WM_NCCREATE refuses, no clean-up messages are required, so the flag is false for
        // that case.
        bool cleanUpSeen;
    };
    const Case cases[] = {
        {WM_NCCREATE, FALSE, false},
        {WM_CREATE, -1, true},
    };
    HWND parent = popup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refuse == WM_NCCREATE ? "WM_NCCREATE" : "WM_CREATE");
        // The handler captures the current case by reference. It is cleared straight after make(),
        // so the refusal touches nothing else.
        gReply = [&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == c.refuse) return c.answer;
            return std::nullopt;
        };
        msgtest::log().take();
        HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, parent, 9);
        gReply = nullptr;
        EXPECT_EQ(child, nullptr);
        // A refused child must not remain in the parent's child list.
        EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
        std::vector<msgtest::Seen> seen = msgtest::log().take();
        bool created = false, destroyed = false, ncDestroyed = false, shown = false;
        for (const msgtest::Seen& s : seen) {
            // The refused child's handle is null, so its messages cannot be picked out by handle.
            // Skipping the parent leaves exactly the child's messages.
            if (s.hwnd == parent) continue;
            created |= s.message == WM_CREATE;
            destroyed |= s.message == WM_DESTROY;
            ncDestroyed |= s.message == WM_NCDESTROY;
            shown |= s.message == WM_SHOWWINDOW;
        }
        // Refusing at WM_NCCREATE stops creation before WM_CREATE is sent; refusing at WM_CREATE
        // means WM_CREATE was seen.
        EXPECT_EQ(created, c.refuse == WM_CREATE);
        EXPECT_FALSE(shown);
        if (c.cleanUpSeen) {
            EXPECT_TRUE(destroyed);
            EXPECT_TRUE(ncDestroyed);
        }
    }
}

// A WS_CHILD window needs a real parent. Both a null and an unknown handle make creation fail, and
// make() records nothing.
TEST_F(WindowTree, ChildCreationFailsWithoutAParent) {
    EXPECT_EQ(make(WS_CHILD, 0, 0, 10, 10, nullptr), nullptr);
    EXPECT_EQ(make(WS_CHILD, 0, 0, 10, 10, reinterpret_cast<HWND>(0x7777)), nullptr);
}

// ---- Destruction -------------------------------------------------------------------------------

// WM_DESTROY goes to the parent first and then down the tree, while every child still exists;
// WM_NCDESTROY comes back up, the deepest window first.
TEST_F(WindowTree, DestroyOrderRunsDownThenUp) {
    HWND parent = popup();
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, parent, 1);
    HWND grandchild = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child, 2);
    ASSERT_NE(grandchild, nullptr);
    bool childrenAliveDuringDestroy = true;
    // This probe runs inside the parent's WM_DESTROY and checks that both descendants still exist
    // and are still linked.
    gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY && hwnd == parent)
            childrenAliveDuringDestroy =
                IsWindow(child) && IsWindow(grandchild) && GetParent(grandchild) == child;
        return std::nullopt;
    };
    msgtest::log().take();
    EXPECT_TRUE(DestroyWindow(parent));
    expectOnly({WM_DESTROY, WM_NCDESTROY},
               {
                   {parent, WM_DESTROY, kSent},
                   {child, WM_DESTROY, kSent},
                   {grandchild, WM_DESTROY, kSent},
                   {grandchild, WM_NCDESTROY, kSent},
                   {child, WM_NCDESTROY, kSent},
                   {parent, WM_NCDESTROY, kSent},
               },
               "destroying a three-level tree");
    EXPECT_TRUE(childrenAliveDuringDestroy);
    for (HWND hwnd : {parent, child, grandchild})
        EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTree, DestroyingAChildTellsTheParentFirst) {
    HWND parent = popup();
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, 5);
    msgtest::log().take();
    EXPECT_TRUE(DestroyWindow(child));
    // wParam packs WM_DESTROY with the child's ID 5, and the parent hears this before the child's
    // own WM_DESTROY.
    expectOnly({WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY},
               {
                   {parent, WM_PARENTNOTIFY, kSent | kWParam | kLParam, MAKEWPARAM(WM_DESTROY, 5),
                    reinterpret_cast<LPARAM>(child)},
                   {child, WM_DESTROY, kSent},
                   {child, WM_NCDESTROY, kSent},
               },
               "destroying one child");
    EXPECT_TRUE(IsWindow(parent));
    EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
}

TEST_F(WindowTree, DestroyingAnOwnerDestroysItsOwnedPopups) {
    HWND owner = popup();
    // Passing a handle as the parent of a WS_POPUP window makes it the owner, as the GW_OWNER
    // check shows.
    HWND owned = make(WS_POPUP | WS_VISIBLE, 60, 60, 30, 30, owner);
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_TRUE(DestroyWindow(owner));
    // TearDown's IsWindow check skips the owned window once it is gone.
    EXPECT_FALSE(IsWindow(owned));
}

// Every call refuses a destroyed or made-up handle cleanly and leaves the real state alone.
TEST_F(WindowTree, DestroyedOrUnknownHandlesAreRefused) {
    HWND dead = popup();
    ASSERT_TRUE(DestroyWindow(dead));
    HWND live = popup();
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, live, 1);
    // Activation and focus are set first so the checks after the loop can show the bad calls left
    // them untouched.
    SetActiveWindow(live);
    SetFocus(child);
    // These are a destroyed handle and two values never given to any window.
    for (HWND bad : {dead, reinterpret_cast<HWND>(0x7777), reinterpret_cast<HWND>(-5)}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
        RECT rect = {1, 2, 3, 4};
        POINT point = {5, 6};
        PAINTSTRUCT ps{};
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(GetWindowRect(bad, &rect));
        EXPECT_FALSE(GetClientRect(bad, &rect));
        EXPECT_FALSE(ClientToScreen(bad, &point));
        EXPECT_FALSE(ScreenToClient(bad, &point));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        EXPECT_FALSE(IsWindowVisible(bad));
        EXPECT_FALSE(IsWindowEnabled(bad));
        EXPECT_FALSE(EnableWindow(bad, FALSE));
        EXPECT_FALSE(SetWindowPos(bad, nullptr, 0, 0, 10, 10, SWP_NOZORDER));
        EXPECT_FALSE(MoveWindow(bad, 0, 0, 10, 10, TRUE));
        EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
        EXPECT_FALSE(UpdateWindow(bad));
        EXPECT_FALSE(GetUpdateRect(bad, &rect, FALSE));
        EXPECT_EQ(BeginPaint(bad, &ps), nullptr);
        EXPECT_EQ(GetDC(bad), nullptr);
        EXPECT_FALSE(SetWindowText(bad, "x"));
        EXPECT_EQ(GetParent(bad), nullptr);
        EXPECT_EQ(GetWindow(bad, GW_CHILD), nullptr);
        EXPECT_FALSE(IsChild(live, bad));
        // The child is real and only the new parent is bad. The child must stay under live, which
        // is checked after the loop.
        EXPECT_EQ(SetParent(child, bad), nullptr);
        EXPECT_EQ(SetFocus(bad), nullptr);
        EXPECT_EQ(SetCapture(bad), nullptr);
        EXPECT_EQ(SetActiveWindow(bad), nullptr);
        EXPECT_EQ(SetWindowRgn(bad, nullptr, TRUE), 0);
        EXPECT_EQ(PostMessage(bad, WM_USER, 0, 0), FALSE);
        EXPECT_EQ(SendMessage(bad, WM_USER, 0, 0), 0);
    }
    // None of the refused calls may have moved focus, activation, parentage or capture.
    EXPECT_EQ(GetFocus(), child);
    EXPECT_EQ(GetActiveWindow(), live);
    EXPECT_EQ(GetParent(child), live);
    EXPECT_EQ(GetCapture(), nullptr);
}

// ---- Relations ---------------------------------------------------------------------------------

class WindowSiblingOrder : public WindowTree {
protected:
    // Three visible children with IDs 0 to 2 sit side by side at x = 0, 10 and 20.
    void SetUp() override {
        WindowTree::SetUp();
        parent = popup();
        for (int i = 0; i < 3; ++i)
            c[i] = make(WS_CHILD | WS_VISIBLE, i * 10, 0, 10, 10, parent, i);
    }
    // Walks from the first child downwards. The cap of ten stops a chain that loops back on itself
    // from hanging the test.
    std::vector<HWND> order() {
        std::vector<HWND> out;
        for (HWND h = GetWindow(parent, GW_CHILD); h && out.size() < 10;
             h = GetWindow(h, GW_HWNDNEXT))
            out.push_back(h);
        return out;
    }
    // Starts from the last sibling and walks GW_HWNDPREV, inserting at the front. An intact chain
    // therefore gives the same vector as order(), and comparing both checks the links in each
    // direction.
    std::vector<HWND> reverseOrder() {
        std::vector<HWND> out;
        HWND first = GetWindow(parent, GW_CHILD);
        for (HWND h = first ? GetWindow(first, GW_HWNDLAST) : nullptr; h && out.size() < 10;
             h = GetWindow(h, GW_HWNDPREV))
            out.insert(out.begin(), h);
        return out;
    }
    HWND parent = nullptr;
    HWND c[3] = {};
};

// Children join their siblings at the bottom, so the first created leads (as dialog tab order
// relies on); every walk over the siblings agrees.
TEST_F(WindowSiblingOrder, NewChildrenGoToTheBottom) {
    std::vector<HWND> expected = {c[0], c[1], c[2]};
    EXPECT_EQ(order(), expected);
    EXPECT_EQ(reverseOrder(), expected);
    EXPECT_EQ(GetTopWindow(parent), c[0]);
    EXPECT_EQ(GetWindow(c[1], GW_HWNDFIRST), c[0]);
    EXPECT_EQ(GetWindow(c[1], GW_HWNDLAST), c[2]);
    EXPECT_EQ(GetWindow(c[0], GW_HWNDPREV), nullptr);
    EXPECT_EQ(GetWindow(c[2], GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetNextWindow(c[0], GW_HWNDNEXT), c[1]);
    // The children have no children of their own.
    EXPECT_EQ(GetWindow(c[0], GW_CHILD), nullptr);
}

TEST_F(WindowSiblingOrder, SetWindowPosReordersSiblings) {
    struct Case {
        const char* name;
        int moved;
        int after; // index into c, or -1 for HWND_TOP, -2 for HWND_BOTTOM
        UINT extraFlags;
        int expected[3];
    };
    const Case cases[] = {
        {"last to top", 2, -1, 0, {2, 0, 1}},
        {"first to bottom", 0, -2, 0, {1, 2, 0}},
        {"last behind first", 2, 0, 0, {0, 2, 1}},
        {"first behind last", 0, 2, 0, {1, 2, 0}},
        {"SWP_NOZORDER ignores the order", 2, -1, SWP_NOZORDER, {0, 1, 2}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Start each case from the creation order.
        for (int i = 2; i >= 0; --i)
            SetWindowPos(c[i], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Raising c[2], then c[1], then c[0] to the top gives 0,1,2 from any earlier order. For
        // example, from 1,2,0 the steps give 2,1,0, then 1,2,0, then 0,1,2. The assert stops the
        // case if this reset failed.
        ASSERT_EQ(order(), (std::vector<HWND>{c[0], c[1], c[2]}));
        HWND after = k.after == -1 ? HWND_TOP : k.after == -2 ? HWND_BOTTOM : c[k.after];
        // SWP_NOMOVE and SWP_NOSIZE leave only the z-order to change, and SWP_NOACTIVATE keeps
        // activation out of it. With SWP_NOZORDER the insert-after handle is ignored.
        EXPECT_TRUE(SetWindowPos(c[k.moved], after, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | k.extraFlags));
        std::vector<HWND> expected = {c[k.expected[0]], c[k.expected[1]], c[k.expected[2]]};
        EXPECT_EQ(order(), expected);
        EXPECT_EQ(reverseOrder(), expected);
    }
}

TEST_F(WindowSiblingOrder, BringWindowToTopRaisesAChild) {
    EXPECT_TRUE(BringWindowToTop(c[1]));
    // c[1] moves to the front and the others keep their relative order: 1,0,2.
    EXPECT_EQ(order(), (std::vector<HWND>{c[1], c[0], c[2]}));
}

TEST_F(WindowSiblingOrder, DestroyedChildLeavesTheChain) {
    DestroyWindow(c[1]);
    // Removing the middle child must relink c[0] and c[2] in both directions.
    EXPECT_EQ(order(), (std::vector<HWND>{c[0], c[2]}));
    EXPECT_EQ(reverseOrder(), (std::vector<HWND>{c[0], c[2]}));
}

// An owned window always stays above its owner, and hides while the owner is minimised.
TEST_F(WindowTree, OwnedWindowsStayAboveAndFollowTheOwner) {
    HWND owner = make(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 200, 200);
    HWND owned = make(WS_POPUP | WS_VISIBLE, 150, 150, 50, 50, owner);
    ASSERT_NE(owned, nullptr);
    // This point lies inside both windows, which cover 100..300 and 150..200, so whichever is
    // higher is found there.
    POINT overlap = {160, 160};
    EXPECT_EQ(WindowFromPoint(overlap), owned);
    // Raising the owner, and later activating it, still leaves the owned window in front.
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(WindowFromPoint(overlap), owned);
    SetActiveWindow(owner);
    EXPECT_EQ(WindowFromPoint(overlap), owned);

    // Empties the log so that only the minimise and restore messages are compared.
    msgtest::log().take();
    ShowWindow(owner, SW_MINIMIZE);
    // Pumps so that any work queued by the minimise is done before visibility is checked.
    msgtest::pumpMessages();
    EXPECT_FALSE(IsWindowVisible(owned));
    ShowWindow(owner, SW_RESTORE);
    msgtest::pumpMessages();
    EXPECT_TRUE(IsWindowVisible(owned));
    expectOnly({WM_SHOWWINDOW},
               {{owned, WM_SHOWWINDOW, kSent | kWParam | kLParam, FALSE, 1 /* SW_PARENTCLOSING */},
                {owned, WM_SHOWWINDOW, kSent | kWParam | kLParam, TRUE, 3 /* SW_PARENTOPENING */}},
               "owner minimised and restored");
}

TEST_F(WindowTree, ParentsOwnersAndAncestors) {
    HWND top = popup();
    HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, top, 1);
    HWND grandchild = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, child, 2);
    // A pop-up created with top as its parent argument is owned by top and is not its child.
    HWND owned = make(WS_POPUP, 0, 0, 20, 20, top);
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    struct Case {
        const char* name;
        HWND actual;
        HWND expected;
    };
    // Every call runs when the array is built, before the loop compares. GetParent returns the
    // owner of an owned pop-up, while GA_PARENT gives the desktop. GA_ROOTOWNER climbs through
    // parents and owners alike, so from the grandchild it reaches top.
    const Case cases[] = {
        {"GetParent of a child", GetParent(grandchild), child},
        {"GetParent of an owned pop-up is its owner", GetParent(owned), top},
        {"GetParent of an unowned pop-up", GetParent(top), nullptr},
        {"GW_OWNER of an owned pop-up", GetWindow(owned, GW_OWNER), top},
        {"GW_OWNER of a child", GetWindow(child, GW_OWNER), nullptr},
        {"GA_PARENT of a child", GetAncestor(grandchild, GA_PARENT), child},
        {"GA_PARENT of a top-level window", GetAncestor(top, GA_PARENT), desktop},
        {"GA_PARENT of an owned pop-up", GetAncestor(owned, GA_PARENT), desktop},
        {"GA_ROOT of a grandchild", GetAncestor(grandchild, GA_ROOT), top},
        {"GA_ROOT of a top-level window", GetAncestor(top, GA_ROOT), top},
        {"GA_ROOTOWNER of an owned pop-up", GetAncestor(owned, GA_ROOTOWNER), top},
        {"GA_ROOTOWNER of a grandchild", GetAncestor(grandchild, GA_ROOTOWNER), top},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.actual, k.expected) << k.name;
    EXPECT_TRUE(IsChild(top, grandchild));
    EXPECT_TRUE(IsChild(child, grandchild));
    EXPECT_FALSE(IsChild(grandchild, child));
    // Ownership is not parenthood, and a window is not its own child.
    EXPECT_FALSE(IsChild(top, owned));
    EXPECT_FALSE(IsChild(top, top));
}

TEST_F(WindowTree, SetParentMovesAChildBetweenParents) {
    HWND first = popup();
    HWND second = make(WS_POPUP | WS_VISIBLE, 300, 200, 100, 100);
    HWND child = make(WS_CHILD | WS_VISIBLE, 5, 5, 20, 20, first, 1);
    // SetParent returns the previous parent.
    EXPECT_EQ(SetParent(child, second), first);
    EXPECT_EQ(GetParent(child), second);
    EXPECT_TRUE(IsChild(second, child));
    EXPECT_EQ(GetWindow(first, GW_CHILD), nullptr);
    EXPECT_EQ(GetWindow(second, GW_CHILD), child);
    RECT rect;
    GetWindowRect(child, &rect);
    // The child keeps its client-relative offset of 5,5. The new parent is borderless at 300,200,
    // so the child's screen rect starts at 305,205.
    EXPECT_EQ(rect.left, 305);
    EXPECT_EQ(rect.top, 205);
    // Destroying the new parent takes the child with it, the old one no longer does.
    DestroyWindow(second);
    EXPECT_FALSE(IsWindow(child));
    EXPECT_TRUE(IsWindow(first));
}

// ---- Z-order of top-level windows ---------------------------------------------------------------

// Each new window opens on top of the ordinary ones and below the topmost band, which stays above
// every ordinary window whatever SetWindowPos, creation or activation asks; GetWindow walks the
// order as it stands.

class WindowZOrderTest : public ::testing::Test {
protected:
    // These windows use DefWindowProc and are not logged, so teardown needs no pumping.
    void TearDown() override {
        for (auto& [name, hwnd] : windows_)
            DestroyWindow(hwnd);
    }

    // The class is registered on every call; once it exists, later registrations fail and the
    // first one stays. The windows start hidden, and owner is passed as the parent argument, which
    // makes it the pop-up's owner.
    void make(char name, DWORD exStyle = 0, HWND owner = nullptr) {
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "WinZOrder";
        RegisterClass(&wc);
        windows_[name] = CreateWindowEx(exStyle, "WinZOrder", "", WS_POPUP, 0, 0, 10, 10, owner,
                                        nullptr, nullptr, nullptr);
        ASSERT_TRUE(windows_[name]);
    }

    // The test's windows from the top down, lower-case when topmost, as GetWindow walks them.
    std::string order() {
        std::string out;
        // GetTopWindow(nullptr) starts at the top of all top-level windows, including other
        // programs' windows. Only the ones in windows_ are written, for example 'T' becomes "t"
        // while it is topmost.
        for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT)) {
            for (auto& [name, hwnd] : windows_) {
                if (hwnd != at) continue;
                bool topmost = GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST;
                out += topmost ? static_cast<char>(name - 'A' + 'a') : name;
            }
        }
        return out;
    }

    // Kept ordered by name so each window has one letter in order()'s string.
    std::map<char, HWND> windows_;
};

TEST_F(WindowZOrderTest, NewWindowsOpenBelowTheTopmostBand) {
    make('A');
    make('T', WS_EX_TOPMOST);
    make('B');
    // T was created before B and is still above it, because a new ordinary window opens below the
    // topmost band.
    EXPECT_EQ(order(), "tBA");
    make('U', WS_EX_TOPMOST);
    // A new topmost window opens at the top of the band.
    EXPECT_EQ(order(), "utBA");
}

TEST_F(WindowZOrderTest, SetWindowPosKeepsTheBands) {
    make('A');
    make('B');
    make('C');
    make('T', WS_EX_TOPMOST);
    ASSERT_EQ(order(), "tCBA");
    struct Step {
        const char* what;
        char window;
        // For example, 'T' means insert after window T, while 0 takes the handle in special, such
        // as HWND_TOP.
        char after; // a window's name, or 0 to use `special`
        HWND special;
        const char* expected;
    };
    // Inserting after a topmost window puts an ordinary window just below the band: A after C
    // gives ctAB. Inserting a topmost window after an ordinary one drops it out of the band: T
    // after A gives CATB. HWND_BOTTOM also clears topmost.
    const Step steps[] = {
        {"to the top stays under the topmost", 'A', 0, HWND_TOP, "tACB"},
        {"after the topmost one is the top of the rest", 'B', 'T', nullptr, "tBAC"},
        {"made topmost", 'C', 0, HWND_TOPMOST, "ctBA"},
        {"after a topmost window is still below the band", 'A', 'C', nullptr, "ctAB"},
        {"topmost to the top of the band", 'T', 0, HWND_TOP, "tcAB"},
        {"out of the band, on top of the rest", 'C', 0, HWND_NOTOPMOST, "tCAB"},
        {"not topmost already: no move", 'B', 0, HWND_NOTOPMOST, "tCAB"},
        {"after an ordinary window leaves the band", 'T', 'A', nullptr, "CATB"},
        {"back into the band", 'T', 0, HWND_TOPMOST, "tCAB"},
        {"the bottom leaves the band", 'T', 0, HWND_BOTTOM, "CABT"},
        {"after itself: no move", 'A', 'A', nullptr, "CABT"},
    };
    for (const Step& s : steps) {
        HWND after = s.after ? windows_[s.after] : s.special;
        ASSERT_TRUE(SetWindowPos(windows_[s.window], after, 0, 0, 0, 0,
                                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE))
            << s.what;
        EXPECT_EQ(order(), s.expected) << s.what;
    }
}

TEST_F(WindowZOrderTest, ActivationRaisesOnlyWithinTheBand) {
    make('A');
    make('B');
    make('T', WS_EX_TOPMOST);
    // SW_SHOWNA shows T without activating it. SW_SHOW then activates A, which rises only to just
    // below T.
    ShowWindow(windows_['T'], SW_SHOWNA);
    ShowWindow(windows_['A'], SW_SHOW);
    EXPECT_EQ(order(), "tAB") << "the activated window rises, below the topmost one";
    ShowWindow(windows_['B'], SW_SHOW);
    SetActiveWindow(windows_['A']);
    EXPECT_EQ(order(), "tAB");
    // Without SWP_NOACTIVATE the call also activates B, and B takes the place it asked for.
    SetWindowPos(windows_['B'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), "tBA") << "activating SetWindowPos keeps the place it asked for";
    EXPECT_EQ(GetActiveWindow(), windows_['B']);
    // A is activated but stays at the bottom, directly below B.
    SetWindowPos(windows_['A'], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), "tBA") << "activated at the bottom, it stays at the bottom";
    EXPECT_EQ(GetActiveWindow(), windows_['A']);
    EXPECT_EQ(GetWindow(windows_['A'], GW_HWNDPREV), windows_['B']);
}

TEST_F(WindowZOrderTest, OwnedWindowsStayAboveTheirOwnerAndHideWithIt) {
    make('O');
    make('P', 0, windows_['O']);
    make('Q', 0, windows_['P']); // owned by an owned window
    make('B');
    // O, P and Q were created in that order above one another, and B was created last; each new
    // window opened on top.
    ASSERT_EQ(order(), "BQPO");
    SetWindowPos(windows_['O'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Raising O carries P and Q along, each owned window kept above its owner.
    EXPECT_EQ(order(), "QPOB") << "the owner brings what it owns along, above itself";
    SetWindowPos(windows_['B'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Placing O after B moves the whole owned group below B.
    SetWindowPos(windows_['O'], windows_['B'], 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "BQPO");

    // All three must be visible before the minimise, and SW_SHOWNA shows them without activating
    // them.
    for (char name : {'O', 'P', 'Q'})
        ShowWindow(windows_[name], SW_SHOWNA);
    ShowWindow(windows_['O'], SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(windows_['P'])) << "hidden with its owner";
    // Q is owned by P, not by O, so minimising O is not expected to hide Q.
    EXPECT_TRUE(IsWindowVisible(windows_['Q'])) << "owned by P, not by the minimised window";
    ShowWindow(windows_['O'], SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(windows_['P'])) << "back with its owner";
}

} // namespace
