// The desktop as windows see it: metrics, parameters, colours, cursors, window text and styles, the
// end of the session.
#include <windows.h>

#include <vektest.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/message_recorder.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace msgtest;

namespace {

using msgtest::Expected;
using msgtest::kSent;
using msgtest::kWParam;

// Reply hook handed to msgtest::answer on every message of the two classes below. Fixtures set it
// to nullptr in SetUp and TearDown, and a test clears it before the lambda's captures go out of
// scope.
msgtest::Reply gReply;

LRESULT CALLBACK systemProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, message, wParam, lParam);
    return msgtest::answer(gReply, hwnd, message, wParam, lParam);
}

// Registers a class with systemProc and the given cursor, then returns the name so it can go
// straight into CreateWindowEx; a failed registration is not checked.
const char* systemClass(HCURSOR cursor, const char* name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = systemProc;
    wc.lpszClassName = name;
    wc.hCursor = cursor;
    RegisterClass(&wc);
    return name;
}
const char* handClass() {
    // The function-local static makes registration happen once per process, on first use.
    static const char* name = systemClass(LoadCursor(nullptr, IDC_HAND), "SystemHand");
    return name;
}
const char* arrowClass() {
    static const char* name = systemClass(LoadCursor(nullptr, IDC_ARROW), "SystemArrow");
    return name;
}

// ---- Metrics and parameters --------------------------------------------------------------------

TEST(SystemMetrics, ValuesAnApplicationLaysOutWith) {
    // A case passes when min <= value <= max; equal bounds demand an exact value.
    struct Case {
        const char* name;
        int index;
        int min, max;
    };
    // An index the system does not know is expected to return 0.
    const Case cases[] = {
        {"SM_CXSCREEN", SM_CXSCREEN, 320, 100000},  {"SM_CYSCREEN", SM_CYSCREEN, 200, 100000},
        {"SM_CXBORDER", SM_CXBORDER, 1, 1},         {"SM_CYBORDER", SM_CYBORDER, 1, 1},
        {"SM_CXICON", SM_CXICON, 32, 32},           {"SM_CYICON", SM_CYICON, 32, 32},
        {"SM_CXSMICON", SM_CXSMICON, 16, 16},       {"SM_CYSMICON", SM_CYSMICON, 16, 16},
        {"SM_CXCURSOR", SM_CXCURSOR, 16, 256},      {"SM_CYCAPTION", SM_CYCAPTION, 1, 200},
        {"SM_CXDOUBLECLK", SM_CXDOUBLECLK, 1, 100}, {"SM_CYDOUBLECLK", SM_CYDOUBLECLK, 1, 100},
        {"SM_CXDRAG", SM_CXDRAG, 1, 100},           {"SM_CYDRAG", SM_CYDRAG, 1, 100},
        {"SM_CMONITORS", SM_CMONITORS, 1, 64},      {"unknown index", 9999, 0, 0},
    };
    for (const Case& c : cases) {
        int value = GetSystemMetrics(c.index);
        EXPECT_GE(value, c.min) << c.name;
        EXPECT_LE(value, c.max) << c.name;
    }
    // The virtual screen spans every monitor, so it is never smaller than the primary screen.
    EXPECT_GE(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_GE(GetSystemMetrics(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

TEST(SystemMetrics, ScreenDeviceMatchesTheMetrics) {
    // GetDC(nullptr) returns the screen device context, which must be given back with
    // ReleaseDC(nullptr, ...).
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetDeviceCaps(screen, VERTRES), GetSystemMetrics(SM_CYSCREEN));
    // The screen is expected to report 32 bits per pixel.
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST(SystemParameters, WorkAreaWheelLinesAndDragMode) {
    // The -1 sentinels make a call that reports success without writing the rectangle fail the
    // checks below.
    RECT work = {-1, -1, -1, -1};
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_GE(work.left, 0);
    EXPECT_GE(work.top, 0);
    EXPECT_GT(work.right, work.left);
    EXPECT_GT(work.bottom, work.top);
    // The virtual screen's right edge is its origin plus its width, and the work area must end
    // within it.
    EXPECT_LE(work.right,
              GetSystemMetrics(SM_CXVIRTUALSCREEN) + GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_LE(work.bottom,
              GetSystemMetrics(SM_CYVIRTUALSCREEN) + GetSystemMetrics(SM_YVIRTUALSCREEN));

    UINT lines = 0;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, 100u);

    // 7 is neither TRUE nor FALSE, so the check below passes only if the call actually wrote a
    // value.
    BOOL full = 7;
    ASSERT_TRUE(SystemParametersInfo(SPI_GETDRAGFULLWINDOWS, 0, &full, 0));
    EXPECT_TRUE(full == TRUE || full == FALSE);

    // An action code outside the defined set, and a getter given no buffer, are both expected to
    // fail.
    EXPECT_FALSE(SystemParametersInfo(0x7FFF, 0, &lines, 0));
    EXPECT_FALSE(SystemParametersInfo(SPI_GETWORKAREA, 0, nullptr, 0)) << "no place to answer";
}

TEST(SystemParameters, DoubleClickTimeIsSensible) {
    UINT ms = GetDoubleClickTime();
    EXPECT_GE(ms, 100u);
    EXPECT_LE(ms, 5000u);
}

// The system brush of a colour paints that colour.
TEST(SystemColours, BrushesMatchTheirColours) {
    for (int index : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT}) {
        SCOPED_TRACE(index);
        HBRUSH brush = GetSysColorBrush(index);
        ASSERT_NE(brush, nullptr);
        LOGBRUSH lb{};
        // GetObject returns the number of bytes it wrote, so a full LOGBRUSH is expected.
        ASSERT_EQ(GetObject(brush, sizeof lb, &lb), static_cast<int>(sizeof lb));
        EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
        EXPECT_EQ(lb.lbColor, GetSysColor(index));
    }
    // If these two colours matched, the brush checks above could pass even if every brush painted
    // the same colour.
    EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
}

// ---- Cursors -----------------------------------------------------------------------------------

// Standard cursors are shared: loading one twice gives the same handle.
TEST(Cursors, StandardCursorsLoadOnceAndUnknownOnesFail) {
    const LPCSTR standard[] = {IDC_ARROW,    IDC_IBEAM,    IDC_WAIT,   IDC_CROSS,
                               IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS,
                               IDC_SIZEALL,  IDC_NO,       IDC_HAND,   IDC_APPSTARTING};
    std::vector<HCURSOR> seen;
    for (LPCSTR id : standard) {
        // The trace records the id as a number because the standard ids are MAKEINTRESOURCE
        // values, not strings.
        SCOPED_TRACE(reinterpret_cast<ULONG_PTR>(id));
        HCURSOR cursor = LoadCursor(nullptr, id);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(LoadCursor(nullptr, id), cursor);
        // Each of the twelve cursors must differ from every cursor loaded before it.
        for (HCURSOR other : seen)
            EXPECT_NE(other, cursor);
        seen.push_back(cursor);
    }
    // An id outside the standard set yields no cursor.
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(12345)), nullptr);
}

TEST(Cursors, SetCursorReturnsThePreviousOne) {
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    // A known starting cursor makes the first return value predictable; the final SetCursor(arrow)
    // leaves a known cursor for later tests.
    SetCursor(arrow);
    EXPECT_EQ(SetCursor(hand), arrow);
    EXPECT_EQ(GetCursor(), hand);
    EXPECT_EQ(SetCursor(nullptr), hand);
    EXPECT_EQ(GetCursor(), nullptr);
    SetCursor(arrow);
}

TEST(Cursors, ShowCursorCounts) {
    // ShowCursor returns the new display counter. Starting from c: FALSE gives c - 1 (hidden),
    // FALSE gives c - 2, TRUE gives c - 1, TRUE gives c, so the counter ends where it began.
    int hidden = ShowCursor(FALSE);
    EXPECT_EQ(ShowCursor(FALSE), hidden - 1);
    EXPECT_EQ(ShowCursor(TRUE), hidden);
    EXPECT_EQ(ShowCursor(TRUE), hidden + 1);
}

TEST(Cursors, MissingOrBrokenCursorFilesFail) {
    EXPECT_EQ(LoadCursorFromFile("/nonexistent/vek2/none.cur"), nullptr);
    vektest::TempFolder folder("vek2-cursors");
    // One path is rewritten for every case.
    std::string path = folder.file("broken.cur");
    struct Broken {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // Each case is a different way a cursor file can be malformed, from zero bytes upward.
    const Broken files[] = {
        {"empty", {}},
        {"header only", {0, 0, 2, 0, 1, 0}},
        {"entry points past the end",
         {0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 1, 0, 1, 0, 0x30, 1, 0, 0, 0x16, 0, 0, 0}},
        {"not a cursor", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}},
    };
    for (const Broken& f : files) {
        SCOPED_TRACE(f.name);
        FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        // The empty case leaves a zero-length file; fwrite is skipped because an empty vector has
        // no data to hand it.
        if (!f.bytes.empty()) std::fwrite(f.bytes.data(), 1, f.bytes.size(), out);
        std::fclose(out);
        EXPECT_EQ(LoadCursorFromFile(path.c_str()), nullptr);
    }
    std::remove(path.c_str());
}

// ---- WM_SETCURSOR ------------------------------------------------------------------------------

class CursorChoice : public ::testing::Test {
protected:
    void SetUp() override {
        // Turned on here and off in TearDown, so each test in this fixture runs with it set.
        VekTestClockManual(TRUE);
        gReply = nullptr;
        // The child sits at (10, 10), 50 by 50, in the client area of a 200 by 200 top window at
        // (100, 100), so a point at (5, 5) lands on only one of the two windows.
        top = CreateWindowEx(0, arrowClass(), "top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200,
                             nullptr, nullptr, nullptr, nullptr);
        child = CreateWindowEx(0, handClass(), "child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top,
                               nullptr, nullptr, nullptr);
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    void TearDown() override {
        gReply = nullptr;
        DestroyWindow(top);
        msgtest::pumpMessages();
        msgtest::log().take();
        VekTestClockManual(FALSE);
    }
    void moveOver(HWND hwnd) {
        ASSERT_TRUE(VekTestInjectMouse(hwnd, WM_MOUSEMOVE, 5, 5));
        // Pumping lets the move's messages, WM_SETCURSOR among them, be handled before the test
        // reads the cursor.
        msgtest::pumpMessages();
    }
    HWND top = nullptr, child = nullptr;
};

// DefWindowProc asks the parent first; if nobody takes WM_SETCURSOR, the class cursor is set.
TEST_F(CursorChoice, ClassCursorUnlessAParentChooses) {
    HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    HCURSOR sizing = LoadCursor(nullptr, IDC_SIZEWE);
    struct Case {
        const char* name;
        bool parentChooses;
        bool over;
        HCURSOR expected;
    };
    const Case cases[] = {
        {"over the child", false, true, hand},
        {"over the parent", false, false, arrow},
        {"parent picks for the child", true, true, sizing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda handles WM_SETCURSOR only for top, and only when the case asks; otherwise it
        // returns nullopt. Over the child, a chosen parent sets the sizing cursor and returns
        // TRUE, so the child's hand class cursor is never applied.
        gReply = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (!c.parentChooses || hwnd != top || message != WM_SETCURSOR) return std::nullopt;
            SetCursor(sizing);
            return TRUE;
        };
        // Clearing the cursor first keeps the previous case's cursor from passing this case by
        // accident.
        SetCursor(nullptr);
        moveOver(c.over ? child : top);
        EXPECT_EQ(GetCursor(), c.expected);
        // Cleared here because the lambda captures c by reference and must not outlive this
        // iteration.
        gReply = nullptr;
    }
}

// ---- Window text and styles --------------------------------------------------------------------

class WindowTextCalls : public ::testing::Test {
protected:
    void SetUp() override {
        hwnd = CreateWindowEx(0, arrowClass(), "first", WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 10,
                              200, 100, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    void TearDown() override {
        DestroyWindow(hwnd);
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    HWND hwnd = nullptr;
};

TEST_F(WindowTextCalls, CaptionTextRoundTrips) {
    char buffer[64];
    // The return value counts the five characters of "first" and leaves out the terminator.
    EXPECT_EQ(GetWindowText(hwnd, buffer, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "first");
    EXPECT_TRUE(SetWindowText(hwnd, "Chat with \xe9lodie"));
    bool setTextSent = false;
    for (const msgtest::Seen& s : msgtest::log().take())
        setTextSent |= s.message == WM_SETTEXT;
    EXPECT_TRUE(setTextSent);
    // The length is in chars: the \xe9 escape is a single char, so 10 + 1 + 5 = 16.
    EXPECT_EQ(GetWindowTextLength(hwnd), 16);
    EXPECT_EQ(GetWindowText(hwnd, buffer, sizeof buffer), 16);
    EXPECT_STREQ(buffer, "Chat with \xe9lodie");
    // A short buffer gets as much as fits, terminated.
    EXPECT_EQ(GetWindowText(hwnd, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Chat");
    // A null text empties the caption rather than failing.
    EXPECT_TRUE(SetWindowText(hwnd, nullptr));
    EXPECT_EQ(GetWindowTextLength(hwnd), 0);
    EXPECT_EQ(GetWindowText(hwnd, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");
}

// Odd buffers and very long captions are handled without writing where they should not.
TEST_F(WindowTextCalls, OddBuffersAndLongText) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Counts of 0 and -3 write nothing, so buffer[0] keeps its 'x'.
    EXPECT_EQ(GetWindowText(hwnd, buffer, 0), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(GetWindowText(hwnd, buffer, -3), 0);
    EXPECT_EQ(buffer[0], 'x');
    // A count of 1 has room only for the terminator; buffer[1] shows nothing past it was touched.
    EXPECT_EQ(GetWindowText(hwnd, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(buffer[1], 'x');

    std::string longText(300000, 'w');
    // The single 'Z' at offset 1000 makes a copy that drops or repeats part of the text differ
    // from longText.
    longText[1000] = 'Z';
    EXPECT_TRUE(SetWindowText(hwnd, longText.c_str()));
    EXPECT_EQ(GetWindowTextLength(hwnd), 300000);
    // One char more than the text, for the terminator.
    std::vector<char> back(300001, 0);
    EXPECT_EQ(GetWindowText(hwnd, back.data(), static_cast<int>(back.size())), 300000);
    EXPECT_EQ(std::string(back.data()), longText);
}

// Styles are kept as given, including bits the system gives no meaning to at this level (the
// low word belongs to the window class).
TEST(WindowStyleCalls, StylesAreKeptAsGiven) {
    struct Case {
        const char* name;
        DWORD style, exStyle;
    };
    const Case cases[] = {
        {"class bit 0x100", WS_POPUP | 0x100, 0},
        {"tool window", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_TOOLWINDOW},
        {"app window", WS_POPUP, WS_EX_APPWINDOW},
        {"accepts files", WS_POPUP, WS_EX_ACCEPTFILES},
        {"transparent", WS_POPUP, WS_EX_TRANSPARENT},
        {"topmost", WS_POPUP, WS_EX_TOPMOST},
        {"tab stop and clip children", WS_POPUP | WS_TABSTOP | WS_CLIPCHILDREN, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND hwnd = CreateWindowEx(c.exStyle, arrowClass(), "styles", c.style | WS_VISIBLE, 10, 10,
                                   50, 50, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(hwnd, nullptr);
        // The system may add style bits of its own, so only the requested bits are compared.
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) & c.style, c.style);
        EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE)) & c.exStyle, c.exStyle);
        LONG style = GetWindowLong(hwnd, GWL_STYLE);
        // XOR flips bit 0x100 whatever its state: the first case had it set, so it is cleared
        // there and set in every other case. The exact comparison then shows that no other bit
        // changed.
        SetWindowLong(hwnd, GWL_STYLE, style ^ 0x100);
        EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE), style ^ 0x100);
        EXPECT_TRUE(IsWindowVisible(hwnd));
        DestroyWindow(hwnd);
    }
}

TEST_F(WindowTextCalls, StyleChangesAreAnnounced) {
    LONG before = GetWindowLong(hwnd, GWL_STYLE);
    // SetWindowLong returns the previous value, so it must equal before.
    EXPECT_EQ(SetWindowLong(hwnd, GWL_STYLE, before | WS_CLIPCHILDREN), before);
    EXPECT_EQ(GetWindowLong(hwnd, GWL_STYLE), before | WS_CLIPCHILDREN);
    std::vector<msgtest::Seen> seen;
    for (const msgtest::Seen& s : msgtest::log().take()) {
        if (s.message == WM_STYLECHANGING || s.message == WM_STYLECHANGED) seen.push_back(s);
    }
    // The change must produce exactly one WM_STYLECHANGING followed by one WM_STYLECHANGED, each
    // with wParam set to GWL_STYLE.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(msgtest::matches(
        seen[0], {hwnd, WM_STYLECHANGING, kSent | kWParam, static_cast<WPARAM>(GWL_STYLE)}));
    EXPECT_TRUE(msgtest::matches(
        seen[1], {hwnd, WM_STYLECHANGED, kSent | kWParam, static_cast<WPARAM>(GWL_STYLE)}));
}

TEST_F(WindowTextCalls, FlashWindowWorksOnWindowsOnly) {
    FlashWindow(hwnd, TRUE);
    FlashWindow(hwnd, FALSE);
    // Flashing on and then off must leave the window in place.
    EXPECT_TRUE(IsWindow(hwnd));
    // A handle that names no window is expected to make FlashWindow return FALSE.
    EXPECT_FALSE(FlashWindow(reinterpret_cast<HWND>(0x7777), TRUE));
}

// ---- End of the desktop session ---------------------------------------------------------------

// Every top-level window of the GUI thread is asked with WM_QUERYENDSESSION, in z-order, and told
// the outcome with WM_ENDSESSION; children, message-only windows and other threads' windows hear
// nothing, and one refusal keeps a session that may be kept.
std::set<HWND>& refusers() {
    // Function-local static shared with sessionProc; SetUp and every case clear it so no refusal
    // carries over.
    static std::set<HWND> windows;
    return windows;
}

LRESULT CALLBACK sessionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The call is logged before the answer, so a refusing window still shows its query in the
    // expected sequence.
    record(hwnd, message, wParam, lParam);
    if (message == WM_QUERYENDSESSION) return refusers().count(hwnd) ? FALSE : TRUE;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = sessionProc;
        wc.lpszClassName = "WinSession";
        // The return value is ignored; once the name is registered, later registrations fail and
        // the first class stays in use.
        RegisterClass(&wc);
        // Created bottom first, so the z-order from the top is first_, second_.
        second_ = CreateWindowEx(0, "WinSession", "", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                 nullptr, nullptr, nullptr);
        // Without WS_VISIBLE, first_ is still expected to be queried.
        first_ = CreateWindowEx(0, "WinSession", "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr,
                                nullptr, nullptr);
        child_ = CreateWindowEx(0, "WinSession", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, second_,
                                nullptr, nullptr, nullptr);
        messageOnly_ = CreateWindowEx(0, "WinSession", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      nullptr, nullptr);
        // Creation traffic is pumped and discarded so each test's log begins empty.
        pumpMessages();
        log().take();
        refusers().clear();
    }
    void TearDown() override {
        // child_ goes with second_, its parent.
        for (HWND hwnd : {first_, second_, messageOnly_})
            DestroyWindow(hwnd);
        pumpMessages();
        log().take();
    }

    HWND first_ = nullptr, second_ = nullptr, child_ = nullptr, messageOnly_ = nullptr;
};

TEST_F(WindowSessionTest, AnswersDecideWhetherTheSessionEnds) {
    const LPARAM logoff = static_cast<LPARAM>(ENDSESSION_LOGOFF);
    const LPARAM forced = static_cast<LPARAM>(ENDSESSION_LOGOFF | ENDSESSION_CRITICAL);
    struct Case {
        const char* what;
        bool cancelable;
        bool firstRefuses, secondRefuses;
        bool ends;
        std::vector<Expected> expected;
    };
    const Case cases[] = {
        {"all agree",
         true,
         false,
         false,
         true,
         {{first_, WM_QUERYENDSESSION, kSent | kLParam, 0, logoff},
          {second_, WM_QUERYENDSESSION, kSent | kLParam, 0, logoff},
          {first_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, logoff},
          {second_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, logoff}}},
        {"the last one refuses",
         true,
         false,
         true,
         false,
         {{first_, WM_QUERYENDSESSION, kSent},
          {second_, WM_QUERYENDSESSION, kSent},
          {first_, WM_ENDSESSION, kSent | kWParam, FALSE},
          {second_, WM_ENDSESSION, kSent | kWParam, FALSE}}},
        {"the first refusal stops the asking",
         true,
         true,
         false,
         false,
         {{first_, WM_QUERYENDSESSION, kSent}, {first_, WM_ENDSESSION, kSent | kWParam, FALSE}}},
        {"a session that cannot be kept ends anyway",
         false,
         true,
         true,
         true,
         {{first_, WM_QUERYENDSESSION, kSent | kLParam, 0, forced},
          {second_, WM_QUERYENDSESSION, kSent | kLParam, 0, forced},
          {first_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, forced},
          {second_, WM_ENDSESSION, kSent | kWParam | kLParam, TRUE, forced}}},
    };
    // Each expected sequence puts first_ ahead of second_, so a different top window stops the
    // test here.
    ASSERT_EQ(GetTopWindow(nullptr), first_);
    for (const Case& c : cases) {
        refusers().clear();
        if (c.firstRefuses) refusers().insert(first_);
        if (c.secondRefuses) refusers().insert(second_);
        // In the non-cancelable case both windows refuse, yet the call still reports the end and
        // lParam carries ENDSESSION_CRITICAL.
        EXPECT_EQ(VekTestEndSession(c.cancelable) != FALSE, c.ends) << c.what;
        expectSequence(c.expected, c.what);
        // WM_ENDSESSION with TRUE must still leave both windows alive for the next case.
        EXPECT_TRUE(IsWindow(first_) && IsWindow(second_)) << c.what << ": nobody is destroyed";
    }
}

TEST_F(WindowSessionTest, DefaultProcessingLetsTheSessionEnd) {
    HWND plain = CreateWindowEx(0, recordingClass("WinSessionPlain"), "", WS_POPUP, 0, 0, 5, 5,
                                nullptr, nullptr, nullptr, nullptr);
    log().take();
    EXPECT_TRUE(VekTestEndSession(TRUE));
    // DefWindowProc called directly must itself agree to end the session.
    EXPECT_EQ(DefWindowProc(plain, WM_QUERYENDSESSION, 0, 0), TRUE);
    DestroyWindow(plain);
}

TEST_F(WindowSessionTest, WindowsOfOtherThreadsAreNotAsked) {
    // This thread showed a window first, so it is the GUI thread; the helper's pop-up is not its.
    std::promise<HWND> made;
    std::promise<void> done;
    // The helper's window lives on another thread and is kept until done is set, after the session
    // call.
    std::thread helper([&] {
        HWND other = CreateWindowEx(0, "WinSession", "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                    nullptr, nullptr);
        made.set_value(other);
        done.get_future().wait();
        DestroyWindow(other);
    });
    // Waits for the helper, so the handle exists before it is marked as a refuser.
    HWND other = made.get_future().get();
    refusers().insert(other);
    log().take();
    // Had the other thread's window been queried, its refusal would make this cancelable call
    // return FALSE.
    EXPECT_TRUE(VekTestEndSession(TRUE)) << "the refusing window is never asked";
    for (const Seen& s : log().take())
        EXPECT_NE(s.hwnd, other);
    // The helper is released and joined before the promises it references go out of scope.
    done.set_value();
    helper.join();
}

} // namespace
