// Window classes and the window record: creation and destruction sequences, stored values, text,
// the window tree and the searches over it.
#include "support/message_recorder.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

using namespace msgtest;

namespace {

// Every test starts with the recording class in cls_, and every window made through make is kept
// in created_ so TearDown can destroy whatever is still alive; a test may point cls_ at another
// class before calling make, as StoredValuesByIndex does.
class WindowTest : public ::testing::Test {
protected:
    // Taking the log here discards what the class setup or an earlier test left, so each test's
    // sequence checks start from its own first window.
    void SetUp() override {
        cls_ = recordingClass();
        log().take();
    }
    void TearDown() override {
        // The IsWindow check matters because most tests destroy windows themselves, and destroying
        // a parent already took its children with it; a second DestroyWindow on such a handle
        // fails and sets the last error.
        for (HWND hwnd : created_) {
            if (IsWindow(hwnd)) DestroyWindow(hwnd);
        }
        log().take();
    }
    // Every window is 100 by 50 at the origin; id travels as the menu argument, which for a child
    // becomes its GWLP_ID (checked against 42 in StoredValuesByIndex).
    HWND make(const char* title, DWORD style, HWND parent, DWORD exStyle = 0, LONG_PTR id = 0) {
        HWND hwnd = CreateWindowEx(exStyle, cls_, title, style, 0, 0, 100, 50, parent,
                                   reinterpret_cast<HMENU>(id), nullptr, nullptr);
        // A failed creation is recorded too, as null; IsWindow(nullptr) is false, so TearDown
        // passes over it.
        created_.push_back(hwnd);
        return hwnd;
    }
    const char* cls_ = nullptr;
    std::vector<HWND> created_;
};

// Returning FALSE from WM_NCCREATE stops creation before WM_NCCALCSIZE or WM_CREATE, so the only
// other message it hears is WM_NCDESTROY.
LRESULT CALLBACK refuseNcCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    record(hwnd, msg, wParam, lParam);
    if (msg == WM_NCCREATE) return FALSE;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Returning -1 from WM_CREATE stops creation after the earlier creation messages, so the window
// still hears WM_DESTROY and then WM_NCDESTROY.
LRESULT CALLBACK refuseCreate(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    record(hwnd, msg, wParam, lParam);
    if (msg == WM_CREATE) return -1;
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Captures the creation data each creation message carries.
struct CreateSnapshot {
    void* params = nullptr;
    std::string name;
    LONG style = 0;
    // Both creation messages count, so one successful creation leaves 2 here.
    int calls = 0;
};
// A window procedure gets no context of its own, so the snapshot is global;
// CreationDataReachesTheProcedure resets it before creating its window.
CreateSnapshot gSnapshot;

// Both messages overwrite the same fields, so the snapshot ends with what WM_CREATE carried.
LRESULT CALLBACK snapshotProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE || msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        gSnapshot.params = cs->lpCreateParams;
        gSnapshot.name = cs->lpszName;
        gSnapshot.style = cs->style;
        gSnapshot.calls++;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Atoms for registered names, case-blind duplicate refusal, lookup by name or by atom, class names
// read back from a window, and unregistering blocked while a window of the class lives.
TEST(WindowClassTest, RegistrationFollowsNameAndModule) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MsgTestPlain";
    wc.cbClsExtra = 16;
    wc.cbWndExtra = 24;
    ATOM atom = RegisterClass(&wc);
    ASSERT_NE(atom, 0);
    // Registered class names get atoms from 0xC000 up.
    EXPECT_GE(atom, 0xC000);

    EXPECT_EQ(RegisterClass(&wc), 0) << "same name, same module";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    wc.lpszClassName = "MSGTESTPLAIN";
    EXPECT_EQ(RegisterClass(&wc), 0) << "class names ignore case";

    WNDCLASS info{};
    ASSERT_TRUE(GetClassInfo(nullptr, "msgtestplain", &info));
    EXPECT_EQ(info.lpfnWndProc, &DefWindowProc);
    EXPECT_EQ(info.cbClsExtra, 16);
    EXPECT_EQ(info.cbWndExtra, 24);
    WNDCLASSEX infoEx{};
    // MAKEINTATOM passes the atom in place of the name pointer, and GetClassInfoEx answers with
    // that same atom.
    EXPECT_EQ(GetClassInfoEx(nullptr, MAKEINTATOM(atom), &infoEx), atom) << "found by atom";

    HWND hwnd = CreateWindowEx(0, MAKEINTATOM(atom), "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    char name[64];
    // The count excludes the NUL: "MsgTestPlain" is 12 characters, and a 4-byte buffer holds 3 of
    // them plus the NUL, giving "Msg". The spelling returned is the registered one, not the
    // lower-case one used for the lookup.
    EXPECT_EQ(GetClassName(hwnd, name, sizeof name), 12);
    EXPECT_STREQ(name, "MsgTestPlain");
    EXPECT_EQ(GetClassName(hwnd, name, 4), 3) << "truncated to the buffer";
    EXPECT_STREQ(name, "Msg");

    EXPECT_FALSE(UnregisterClass("MsgTestPlain", nullptr)) << "a window still uses it";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    DestroyWindow(hwnd);
    // Once the only window is gone the class can go; the second UnregisterClass then finds nothing
    // and fails.
    EXPECT_TRUE(UnregisterClass("MsgTestPlain", nullptr));
    EXPECT_FALSE(GetClassInfo(nullptr, "MsgTestPlain", &info));
    EXPECT_FALSE(UnregisterClass("MsgTestPlain", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

// Values stored through one window must be seen through the other, because they belong to the
// class, not the window.
TEST(WindowClassTest, ClassValuesAreSharedByItsWindows) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MsgTestClassValues";
    wc.cbClsExtra = 12;
    wc.style = CS_DBLCLKS;
    ASSERT_TRUE(RegisterClass(&wc));
    HWND one = CreateWindowEx(0, "MsgTestClassValues", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
    HWND two = CreateWindowEx(0, "MsgTestClassValues", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              nullptr, nullptr);
    struct Case {
        int index;
        LONG_PTR value;
    };
    // Negative indexes name built-in class fields, non-negative ones are byte offsets into the 12
    // extra bytes: the value at 0 fills bytes 0 to 7, then the value at 4 rewrites bytes 4 to 11,
    // overwriting the high half of the first.
    const Case cases[] = {
        {GCLP_HBRBACKGROUND, 0x55},
        {GCLP_HCURSOR, 0x66},
        {GCLP_HICON, 0x77},
        {GCL_STYLE, CS_HREDRAW | CS_VREDRAW},
        {0, static_cast<LONG_PTR>(0x0102030405060708LL)},
        {4, 9},
    };
    for (const Case& c : cases) {
        SetClassLongPtr(one, c.index, c.value);
        EXPECT_EQ(GetClassLongPtr(two, c.index), static_cast<ULONG_PTR>(c.value))
            << "index " << c.index << " is the class's, seen from every window";
    }
    // GetClassLong reads 4 bytes; bytes 0 to 3 still hold the low half, 0x05060708, of the value
    // written at 0, since the write at 4 began past them.
    EXPECT_EQ(GetClassLong(two, 0), 0x05060708u) << "bytes 0-3 after the write at 4";
    EXPECT_EQ(GetClassLongPtr(one, GCL_CBCLSEXTRA), 12u);
    // An 8-byte read at 5 would end at byte 13, beyond the 12 extra bytes; the read at 4 was
    // accepted because it ends exactly at 12.
    EXPECT_EQ(GetClassLongPtr(one, 5), 0u) << "past the class's extra bytes";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetClassLong(one, GCLP_WNDPROC), 0u) << "a pointer does not fit 32 bits";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    EXPECT_EQ(GetClassLongPtr(one, GCW_ATOM), GetClassLongPtr(two, GCW_ATOM));
    DestroyWindow(one);
    DestroyWindow(two);
}

// The module values 0x1000, 0x2000 and 0x3000 serve only as distinct module keys here. A class
// registered for one module is invisible from another unless it carries CS_GLOBALCLASS.
TEST(WindowClassTest, ClassesOfOtherModulesStayApart) {
    HINSTANCE moduleA = reinterpret_cast<HINSTANCE>(0x1000);
    HINSTANCE moduleB = reinterpret_cast<HINSTANCE>(0x2000);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "MsgTestShared";
    wc.hInstance = moduleA;
    ASSERT_TRUE(RegisterClass(&wc));
    wc.hInstance = moduleB;
    EXPECT_TRUE(RegisterClass(&wc)) << "the same name in another module is another class";
    WNDCLASS info{};
    EXPECT_TRUE(GetClassInfo(moduleB, "MsgTestShared", &info));
    EXPECT_EQ(info.hInstance, moduleB);
    EXPECT_FALSE(GetClassInfo(reinterpret_cast<HINSTANCE>(0x3000), "MsgTestShared", &info));

    wc.lpszClassName = "MsgTestGlobal";
    wc.style = CS_GLOBALCLASS;
    ASSERT_TRUE(RegisterClass(&wc));
    EXPECT_TRUE(GetClassInfo(reinterpret_cast<HINSTANCE>(0x3000), "MsgTestGlobal", &info))
        << "a global class serves every module";
}

// The refusals in turn: no procedure, no name, negative window extra bytes, and a cbSize one byte
// short. wc keeps its earlier fields, so each case differs from a valid registration in one field
// only.
TEST(WindowClassTest, BadRegistrationsAreRefused) {
    WNDCLASS wc{};
    wc.lpszClassName = "MsgTestNoProc";
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = nullptr;
    EXPECT_EQ(RegisterClass(&wc), 0);
    wc.lpszClassName = "MsgTestNegative";
    wc.cbWndExtra = -4;
    EXPECT_EQ(RegisterClass(&wc), 0);
    WNDCLASSEX ex{};
    ex.cbSize = sizeof ex - 1;
    ex.lpfnWndProc = DefWindowProc;
    ex.lpszClassName = "MsgTestBadSize";
    EXPECT_EQ(RegisterClassEx(&ex), 0);
    // Creating a window of a class nobody registered fails before any message is sent.
    EXPECT_FALSE(CreateWindowEx(0, "MsgTestNoSuchClass", "", WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(WindowTest, CreateSendsCreationMessagesBeforeReturning) {
    struct Case {
        const char* what;
        DWORD style;
        bool messageOnly;
        bool placed; // pop-ups and children hear WM_SIZE and WM_MOVE at once
    };
    // Only the pop-up hears WM_SIZE and WM_MOVE during creation; the overlapped and message-only
    // windows stop after WM_CREATE.
    const Case cases[] = {
        {"hidden pop-up", WS_POPUP, false, true},
        {"overlapped", WS_OVERLAPPED, false, false},
        {"message-only", 0, true, false},
    };
    for (const Case& c : cases) {
        HWND hwnd = make("title", c.style, c.messageOnly ? HWND_MESSAGE : nullptr);
        ASSERT_TRUE(hwnd) << c.what;
        std::vector<Expected> expected = {{hwnd, WM_NCCREATE, kSent},
                                          {hwnd, WM_NCCALCSIZE, kSent | kWParam, FALSE},
                                          {hwnd, WM_CREATE, kSent}};
        if (c.placed) {
            expected.push_back({hwnd, WM_SIZE, kSent | kWParam, SIZE_RESTORED});
            expected.push_back({hwnd, WM_MOVE, kSent});
        }
        expectSequence(expected, c.what);
        EXPECT_TRUE(IsWindow(hwnd));
        char text[16];
        // 5 is the length of "title"; the text came from the creation name without any
        // SetWindowText.
        EXPECT_EQ(GetWindowText(hwnd, text, sizeof text), 5) << "DefWindowProc keeps the name";
        EXPECT_STREQ(text, "title");
        // Taking the log at the end of each case keeps one case's messages out of the next case's
        // sequence.
        log().take();
    }
}

// lpParam reaches the procedure as lpCreateParams, here the marker's address.
TEST(WindowCreateTest, CreationDataReachesTheProcedure) {
    WNDCLASS wc{};
    wc.lpfnWndProc = snapshotProc;
    wc.lpszClassName = "MsgTestSnapshot";
    ASSERT_TRUE(RegisterClass(&wc));
    int marker = 0;
    gSnapshot = CreateSnapshot{};
    HWND hwnd = CreateWindowEx(0, "MsgTestSnapshot", "named", WS_POPUP | WS_VISIBLE, 1, 2, 3, 4,
                               HWND_MESSAGE, nullptr, nullptr, &marker);
    ASSERT_TRUE(hwnd);
    EXPECT_EQ(gSnapshot.calls, 2);
    EXPECT_EQ(gSnapshot.params, &marker);
    EXPECT_EQ(gSnapshot.name, "named");
    // The creation data carries WS_VISIBLE as asked even though the window is not yet shown at
    // that point, and the window keeps it after CreateWindowEx returns.
    EXPECT_EQ(gSnapshot.style & WS_VISIBLE, WS_VISIBLE) << "the style as the caller asked for it";
    EXPECT_TRUE(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_VISIBLE) << "shown once created";
    DestroyWindow(hwnd);
}

// No handle comes back from a refused creation, so the expected entries carry no window.
TEST(WindowCreateTest, RefusedCreationReturnsNullAndCleansUp) {
    struct Case {
        const char* className;
        WNDPROC proc;
        std::vector<UINT> sequence;
    };
    const Case cases[] = {
        {"MsgTestRefuseNc", refuseNcCreate, {WM_NCCREATE, WM_NCDESTROY}},
        {"MsgTestRefuse", refuseCreate,
         {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}},
    };
    for (const Case& c : cases) {
        WNDCLASS wc{};
        wc.lpfnWndProc = c.proc;
        wc.lpszClassName = c.className;
        ASSERT_TRUE(RegisterClass(&wc));
        log().take();
        HWND hwnd = CreateWindowEx(0, c.className, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   nullptr, nullptr);
        EXPECT_EQ(hwnd, nullptr) << c.className;
        std::vector<Expected> expected;
        for (UINT m : c.sequence) expected.push_back({nullptr, m, kSent});
        expectSequence(expected, c.className);
        // Unregistering succeeds only when no window of the class exists, which proves the refused
        // window was torn down.
        EXPECT_TRUE(UnregisterClass(c.className, nullptr)) << "no window was left behind";
    }
}

TEST_F(WindowTest, ChildCreationAndDestructionOrder) {
    HWND parent = make("parent", WS_POPUP, nullptr);
    HWND child = make("child", WS_CHILD, parent, 0, 7);
    HWND quiet = make("quiet", WS_CHILD, parent, WS_EX_NOPARENTNOTIFY, 8);
    HWND grandchild = make("grandchild", WS_CHILD, child, 0, 9);
    ASSERT_TRUE(parent && child && quiet && grandchild);
    log().take();

    // Destroying the parent: WM_DESTROY from the top down while every child still exists, then
    // WM_NCDESTROY from the bottom up.
    ASSERT_TRUE(DestroyWindow(parent));
    // WM_DESTROY goes parent first, then each subtree in creation order (child, its grandchild,
    // then quiet), while WM_NCDESTROY goes bottom up. WS_EX_NOPARENTNOTIFY on quiet changes
    // nothing here, and no WM_PARENTNOTIFY appears when the whole tree goes at once.
    expectSequence({{parent, WM_DESTROY, kSent},
                    {child, WM_DESTROY, kSent},
                    {grandchild, WM_DESTROY, kSent},
                    {quiet, WM_DESTROY, kSent},
                    {grandchild, WM_NCDESTROY, kSent},
                    {child, WM_NCDESTROY, kSent},
                    {quiet, WM_NCDESTROY, kSent},
                    {parent, WM_NCDESTROY, kSent}},
                   "destroy parent");
    for (HWND hwnd : {parent, child, quiet, grandchild}) EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, ParentsHearOfChildrenComingAndGoing) {
    HWND parent = make("parent", WS_POPUP, nullptr);
    HWND child = make("child", WS_CHILD, parent, 0, 7);
    log().take();
    HWND grandchild = make("grandchild", WS_CHILD, child, 0, 9);
    // After the new window's own creation messages, WM_PARENTNOTIFY climbs the chain, first to
    // child and then to parent, with MAKEWPARAM(WM_CREATE, 9) and the new window's handle.
    expectSequence({{grandchild, WM_NCCREATE, kSent},
                    {grandchild, WM_NCCALCSIZE, kSent},
                    {grandchild, WM_CREATE, kSent},
                    {grandchild, WM_SIZE, kSent},
                    {grandchild, WM_MOVE, kSent},
                    {child, WM_PARENTNOTIFY, kSent | kWParam | kLParam, MAKEWPARAM(WM_CREATE, 9),
                     reinterpret_cast<LPARAM>(grandchild)},
                    {parent, WM_PARENTNOTIFY, kSent | kWParam | kLParam, MAKEWPARAM(WM_CREATE, 9),
                     reinterpret_cast<LPARAM>(grandchild)}},
                   "create grandchild");
    HWND quiet = make("quiet", WS_CHILD, parent, WS_EX_NOPARENTNOTIFY, 8);
    // Taking the log skips quiet's own creation messages, which are not checked;
    // WS_EX_NOPARENTNOTIFY keeps its destruction from notifying parent.
    log().take();
    DestroyWindow(quiet);
    expectSequence({{quiet, WM_DESTROY, kSent}, {quiet, WM_NCDESTROY, kSent}}, "quiet child");
    DestroyWindow(grandchild);
    // On destruction the notifications come before the dying window's own WM_DESTROY, again child
    // first and then parent.
    expectSequence({{child, WM_PARENTNOTIFY, kSent | kWParam, MAKEWPARAM(WM_DESTROY, 9)},
                    {parent, WM_PARENTNOTIFY, kSent | kWParam, MAKEWPARAM(WM_DESTROY, 9)},
                    {grandchild, WM_DESTROY, kSent},
                    {grandchild, WM_NCDESTROY, kSent}},
                   "destroy grandchild");
}

TEST_F(WindowTest, OwnedWindowsGoBeforeTheirOwner) {
    HWND owner = make("owner", WS_POPUP, nullptr);
    HWND ownerChild = make("child", WS_CHILD, owner);
    // The window is named as parent of ownerChild, but a pop-up cannot be owned by a child, so its
    // owner becomes ownerChild's top-level window.
    HWND owned = make("owned", WS_POPUP, ownerChild); // the owner is the child's top-level window
    EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
    EXPECT_EQ(GetParent(owned), owner) << "a pop-up reports its owner as parent";
    log().take();
    DestroyWindow(owner);
    // The owned window is destroyed completely before the owner starts its own WM_DESTROY, and its
    // children follow the owner's top-down, bottom-up order.
    expectSequence({{owned, WM_DESTROY, kSent},
                    {owned, WM_NCDESTROY, kSent},
                    {owner, WM_DESTROY, kSent},
                    {ownerChild, WM_DESTROY, kSent},
                    {ownerChild, WM_NCDESTROY, kSent},
                    {owner, WM_NCDESTROY, kSent}},
                   "destroy owner");
}

// WS_CHILD without a parent gives ERROR_TLW_WITH_WSCHILD; a parent value that is no live window
// gives ERROR_INVALID_WINDOW_HANDLE. Neither attempt sends any message.
TEST_F(WindowTest, ChildNeedsAParent) {
    EXPECT_FALSE(make("orphan", WS_CHILD, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TLW_WITH_WSCHILD));
    EXPECT_FALSE(make("stale", WS_CHILD, reinterpret_cast<HWND>(0x7654320)));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    expectSequence({}, "nothing created");
}

// Every call on a destroyed handle fails without reaching any procedure, and the sequence at the
// end shows that only the fresh window heard anything.
TEST_F(WindowTest, StaleHandlesAreRejectedEverywhere) {
    HWND hwnd = make("gone", WS_POPUP, nullptr);
    DestroyWindow(hwnd);
    log().take();
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessage(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(SetWindowText(hwnd, "x"));
    HWND fresh = make("fresh", WS_POPUP, nullptr);
    EXPECT_NE(fresh, hwnd) << "handles are not reused";
    expectSequence({{fresh, WM_NCCREATE, kSent}, {fresh, WM_NCCALCSIZE, kSent},
                    {fresh, WM_CREATE, kSent}, {fresh, WM_SIZE, kSent}, {fresh, WM_MOVE, kSent}},
                   "only the new window hears anything");
}

TEST_F(WindowTest, StoredValuesByIndex) {
    // This class has 16 extra bytes per window, so offsets 0 and 8 each hold a full 8-byte value.
    cls_ = recordingClass("MsgTestExtra", 16);
    HWND parent = make("p", WS_POPUP, nullptr);
    HWND hwnd = make("w", WS_CHILD, parent, WS_EX_TOOLWINDOW, 42);
    struct Case {
        int index;
        LONG_PTR value;
    };
    const Case cases[] = {
        {GWLP_USERDATA, static_cast<LONG_PTR>(0x123456789abcLL)},
        {GWLP_ID, 77},
        {GWLP_HINSTANCE, 0x4000},
        {0, static_cast<LONG_PTR>(0x1122334455667788LL)},
        {8, -5},
    };
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_ID), 42) << "a child's id is its menu argument";
    for (const Case& c : cases) {
        LONG_PTR before = GetWindowLongPtr(hwnd, c.index);
        // SetWindowLongPtr returns the value it replaced, so each case also checks that the
        // earlier read was right.
        EXPECT_EQ(SetWindowLongPtr(hwnd, c.index, c.value), before) << c.index;
        EXPECT_EQ(GetWindowLongPtr(hwnd, c.index), c.value) << c.index;
    }
    // A 32-bit read at 0 returns the low 4 bytes of 0x1122334455667788, that is 0x55667788.
    EXPECT_EQ(GetWindowLong(hwnd, 0), static_cast<LONG>(0x55667788)) << "low half of the slot";
    // An 8-byte read at 9 would run to byte 17, past the 16 extra bytes.
    EXPECT_EQ(GetWindowLongPtr(hwnd, 9), 0) << "past the extra bytes";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    // A 4-byte read at 12 ends exactly at byte 16; it sees the high half of -5 stored at 8, all
    // ones, so -1.
    EXPECT_EQ(GetWindowLong(hwnd, 12), -1) << "a 32-bit read of the last 4 bytes";
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_HWNDPARENT), reinterpret_cast<LONG_PTR>(parent));
    EXPECT_EQ(GetWindowLong(hwnd, GWL_EXSTYLE), WS_EX_TOOLWINDOW);

    // The 32-bit calls refuse indexes that hold pointers instead of cutting them.
    for (int index : {GWLP_WNDPROC, GWLP_USERDATA, GWLP_HINSTANCE, GWLP_HWNDPARENT}) {
        // Clearing the last error first makes sure ERROR_INVALID_INDEX comes from this call and
        // not from an earlier one.
        SetLastError(0);
        EXPECT_EQ(GetWindowLong(hwnd, index), 0) << index;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX)) << index;
        EXPECT_EQ(SetWindowLong(hwnd, index, 1), 0) << index;
    }
    // The refused SetWindowLong left the user data untouched.
    EXPECT_EQ(GetWindowLongPtr(hwnd, GWLP_USERDATA), static_cast<LONG_PTR>(0x123456789abcLL));
}

TEST_F(WindowTest, StyleChangesAreAnnounced) {
    HWND hwnd = make("w", WS_POPUP, HWND_MESSAGE);
    log().take();
    LONG_PTR old = SetWindowLongPtr(hwnd, GWL_STYLE, WS_POPUP | WS_DISABLED);
    EXPECT_EQ(static_cast<DWORD>(old), static_cast<DWORD>(WS_POPUP));
    // GWL_STYLE is negative, so it is cast to the WPARAM that both style messages carry; the
    // change is announced before and after it is made.
    expectSequence({{hwnd, WM_STYLECHANGING, kSent | kWParam, static_cast<WPARAM>(GWL_STYLE)},
                    {hwnd, WM_STYLECHANGED, kSent | kWParam, static_cast<WPARAM>(GWL_STYLE)}},
                   "style");
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), WS_POPUP | WS_DISABLED);
}

TEST_F(WindowTest, SubclassingThroughTheProcedureIndex) {
    // These are static because the lambda must not capture anything to convert to a window
    // procedure with the unary plus.
    static WNDPROC previous;
    static int seen;
    seen = 0;
    HWND hwnd = make("w", WS_POPUP, nullptr);
    auto subclass = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        // WM_USER + 1 is answered here and never reaches recordingProc, so only WM_USER + 2 counts
        // in seen and shows in the log.
        if (m == WM_USER + 1) return 1234;
        ++seen;
        return CallWindowProc(previous, h, m, w, l);
    };
    previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+subclass)));
    EXPECT_EQ(previous, &recordingProc);
    log().take();
    EXPECT_EQ(SendMessage(hwnd, WM_USER + 1, 0, 0), 1234);
    SendMessage(hwnd, WM_USER + 2, 5, 6);
    EXPECT_EQ(seen, 1);
    expectSequence({{hwnd, WM_USER + 2, kSent | kWParam | kLParam, 5, 6}}, "passed on");
    // Replacing GWLP_WNDPROC changes this window only; the class still holds recordingProc.
    EXPECT_EQ(GetClassLongPtr(hwnd, GCLP_WNDPROC), reinterpret_cast<ULONG_PTR>(&recordingProc))
        << "the class keeps its own procedure";
}

TEST_F(WindowTest, TextGoesThroughMessages) {
    // A null title leaves the window with no text, so the first length is 0.
    HWND hwnd = make(nullptr, WS_POPUP, nullptr);
    log().take();
    EXPECT_EQ(GetWindowTextLength(hwnd), 0);
    ASSERT_TRUE(SetWindowText(hwnd, "Hello, world"));
    char buffer[64];
    // Filling the buffer with 'x' means a missing NUL after the cut text would fail the string
    // comparison.
    memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(GetWindowText(hwnd, buffer, 6), 5) << "cut to the buffer, with room for the NUL";
    EXPECT_STREQ(buffer, "Hello");
    EXPECT_EQ(GetWindowText(hwnd, buffer, sizeof buffer), 12);
    EXPECT_STREQ(buffer, "Hello, world");
    EXPECT_EQ(GetWindowTextLength(hwnd), 12);
    EXPECT_EQ(GetWindowText(hwnd, buffer, 0), 0);
    // Each text call shows up as one message, except the call with a zero-sized buffer, which
    // sends nothing.
    expectSequence({{hwnd, WM_GETTEXTLENGTH, kSent},
                    {hwnd, WM_SETTEXT, kSent},
                    {hwnd, WM_GETTEXT, kSent | kWParam, 6},
                    {hwnd, WM_GETTEXT, kSent | kWParam, sizeof buffer},
                    {hwnd, WM_GETTEXTLENGTH, kSent}},
                   "text");
}

TEST_F(WindowTest, TreeNavigationAndReparenting) {
    HWND a = make("a", WS_POPUP, nullptr);
    HWND first = make("first", WS_CHILD, a, 0, 1);
    HWND second = make("second", WS_CHILD, a, 0, 2);
    HWND inner = make("inner", WS_CHILD, second, 0, 3);
    HWND b = make("b", WS_POPUP, nullptr);

    EXPECT_EQ(GetParent(first), a);
    EXPECT_EQ(GetParent(a), nullptr) << "an unowned pop-up has no parent";
    EXPECT_EQ(GetWindow(a, GW_CHILD), first) << "children keep creation order";
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
    EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
    EXPECT_EQ(GetWindow(second, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetAncestor(inner, GA_ROOT), a);
    EXPECT_TRUE(IsChild(a, inner));
    EXPECT_FALSE(IsChild(b, inner));

    // SetParent returns the old parent; inner moves along with second, and a is left with first as
    // its only child.
    EXPECT_EQ(SetParent(second, b), a);
    EXPECT_EQ(GetParent(second), b);
    EXPECT_TRUE(IsChild(b, inner));
    EXPECT_FALSE(IsChild(a, inner));
    EXPECT_EQ(GetWindow(a, GW_CHILD), first);
    EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), nullptr);
    // inner now lies under b, so making b its child would form a loop; the call fails with
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetParent(b, inner), nullptr) << "a window cannot go under its own descendant";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    DWORD process = 0;
    // The return value is the creating thread's ID, and the process ID comes back through the
    // pointer.
    EXPECT_EQ(GetWindowThreadProcessId(inner, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
}

TEST_F(WindowTest, FindingAndEnumerating) {
    HWND top = make("Finder Top", WS_POPUP, nullptr);
    HWND kid1 = make("kid", WS_CHILD, top, 0, 1);
    HWND kid2 = make("kid", WS_CHILD, top, 0, 2);
    HWND grandkid = make("grandkid", WS_CHILD, kid1, 0, 3);
    HWND hidden = make("Finder Hidden", WS_POPUP, HWND_MESSAGE);

    // A null class matches any class; the message-only window is found only by searching under
    // HWND_MESSAGE.
    EXPECT_EQ(FindWindow(cls_, "finder top"), top) << "titles compare without case";
    EXPECT_EQ(FindWindow(nullptr, "Finder Top"), top);
    EXPECT_EQ(FindWindow(cls_, "Finder Hidden"), nullptr) << "message-only windows are not top-level";
    EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, cls_, "Finder Hidden"), hidden);
    EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, "kid"), kid1);
    // Passing a child as the second argument resumes the search after it, which finds the second
    // window titled "kid" and then nothing.
    EXPECT_EQ(FindWindowEx(top, kid1, nullptr, "kid"), kid2);
    EXPECT_EQ(FindWindowEx(top, kid2, nullptr, "kid"), nullptr);
    EXPECT_EQ(FindWindowEx(top, nullptr, nullptr, "grandkid"), nullptr) << "only direct children";

    std::vector<HWND> seen;
    auto collect = [](HWND hwnd, LPARAM lParam) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
        return TRUE;
    };
    EnumChildWindows(top, collect, reinterpret_cast<LPARAM>(&seen));
    // Children are visited depth first in creation order, so the grandchild comes between the two
    // kids.
    EXPECT_EQ(seen, (std::vector<HWND>{kid1, grandkid, kid2})) << "depth first, in order";

    seen.clear();
    EnumWindows(collect, reinterpret_cast<LPARAM>(&seen));
    EXPECT_NE(std::find(seen.begin(), seen.end(), top), seen.end());
    for (HWND h : {kid1, kid2, grandkid, hidden})
        EXPECT_EQ(std::find(seen.begin(), seen.end(), h), seen.end()) << "top-level windows only";

    int calls = 0;
    auto stopAtOnce = [](HWND, LPARAM lParam) -> BOOL {
        ++*reinterpret_cast<int*>(lParam);
        return FALSE;
    };
    // A callback returning FALSE stops the walk after its first call, and EnumChildWindows then
    // returns FALSE.
    EXPECT_FALSE(EnumChildWindows(top, stopAtOnce, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);
}

TEST_F(WindowTest, EnumThreadWindowsListsOnlyThatThreadsTopLevelWindows) {
    HWND top = make("mine", WS_POPUP, nullptr);
    make("child", WS_CHILD, top);
    HWND theirs = nullptr;
    std::vector<HWND> seenThere;
    auto collect = [](HWND hwnd, LPARAM lParam) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
        return TRUE;
    };
    // The other thread destroys its window before the join, so afterwards only its handle value is
    // compared.
    std::thread([&] {
        theirs = CreateWindowEx(0, cls_, "theirs", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr,
                                nullptr);
        EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&seenThere));
        DestroyWindow(theirs);
    }).join();
    // The other thread sees only its own top-level window: neither top nor its child, both made on
    // this thread.
    EXPECT_EQ(seenThere, std::vector<HWND>{theirs});
    std::vector<HWND> seenHere;
    EnumThreadWindows(GetCurrentThreadId(), collect, reinterpret_cast<LPARAM>(&seenHere));
    EXPECT_NE(std::find(seenHere.begin(), seenHere.end(), top), seenHere.end());
    EXPECT_EQ(std::find(seenHere.begin(), seenHere.end(), theirs), seenHere.end());
}

TEST_F(WindowTest, DefaultProcessingOfClose) {
    HWND hwnd = make("closing", WS_POPUP, nullptr);
    log().take();
    SendMessage(hwnd, WM_CLOSE, 0, 0);
    // Default processing of WM_CLOSE destroys the window before SendMessage returns.
    expectSequence({{hwnd, WM_CLOSE, kSent}, {hwnd, WM_DESTROY, kSent}, {hwnd, WM_NCDESTROY, kSent}},
                   "close");
    EXPECT_FALSE(IsWindow(hwnd));
}

// Registered message numbers lie in 0xC000 to 0xFFFF, ignore case, and are the same on every
// thread; empty, null and over-long names get 0.
TEST(RegisteredMessageTest, NumbersAreSharedAndStable) {
    UINT first = RegisterWindowMessage("MsgTest_Registered");
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    EXPECT_EQ(RegisterWindowMessage("msgtest_registered"), first) << "names ignore case";
    UINT other = RegisterWindowMessage("MsgTest_Other");
    EXPECT_NE(other, first);
    EXPECT_GE(other, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
    std::string tooLong(300, 'x');
    EXPECT_EQ(RegisterWindowMessage(tooLong.c_str()), 0u);

    UINT fromThread = 0;
    std::thread([&] { fromThread = RegisterWindowMessage("MSGTEST_REGISTERED"); }).join();
    EXPECT_EQ(fromThread, first) << "one table for the whole process";
}

} // namespace
