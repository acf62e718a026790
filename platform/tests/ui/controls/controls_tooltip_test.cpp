// tooltips_class32: tools added and removed, the tip shown after the initial delay of the layer
// clock (never a real wait), text given, asked through TTN_NEEDTEXT or taken from a string
// resource, subclassed tools relaying by themselves, pops on a press and on TTM_POP, and tracking
// tips placed by the program.
#include "support/control_fixture.h"

#include <win/resources.h>

#include <cstring>
#include <functional>

namespace {

// Tests the tooltip control with the layer clock under manual control, so delays elapse only when
// wait() advances the clock. The two constants are string resource IDs from the table passed to
// VEK_RESOURCES, named through MAKEINTRESOURCE. SetUp switches to the manual clock, creates a tip
// owned by parent_ with a 500 ms initial delay, and makes the button tool_. TearDown destroys the
// tip before handing the clock back. info() builds a TOOLINFO naming tool_ by handle, with parent_
// as owner. relayMove() hands the tip a mouse move as if it were over tool_, and shownText() reads
// back the text of that same tool.
constexpr UINT kJoinText = 7, kPingText = 8;
const VEKRESOURCE kStrings[] = {
    {VEKRES_STRING, kJoinText, "Join from a resource", 0, nullptr},
    {VEKRES_STRING, kPingText, "Ping from a resource", 0, nullptr},
};
VEK_RESOURCES(kStrings);

using ctltest::ControlTest;
using ctltest::pump;

class TooltipTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        VekTestClockManual(TRUE);
        // TTS_ALWAYSTIP lets tips show even while the owner window is not the active one. The zero
        // size leaves the tip to size itself to its text.
        tip_ = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              parent_, nullptr, nullptr, nullptr);
        ASSERT_TRUE(tip_);
        // Sets the initial delay to 500 ms. The tests then check that the tip is still hidden at
        // 400 ms and shown at 600 ms.
        SendMessage(tip_, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(500, 0));
        tool_ = make("Button", BS_PUSHBUTTON, "Hover", 5, 20, 20, 100, 30);
    }
    void TearDown() override {
        DestroyWindow(tip_);
        VekTestClockManual(FALSE);
        ControlTest::TearDown();
    }
    TOOLINFO info(UINT flags, LPSTR text) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        // TTF_IDISHWND is always added, so uId holds tool_'s handle and the tool covers all of
        // tool_. ti.hwnd names parent_ as the window that receives the notifications.
        ti.uFlags = flags | TTF_IDISHWND;
        ti.hwnd = parent_;
        ti.uId = reinterpret_cast<UINT_PTR>(tool_);
        ti.lpszText = text;
        return ti;
    }
    void relayMove(int x, int y) {
        // MSG fields in order: hwnd, message, wParam, lParam, time, pt. The coordinates are in
        // tool_'s client space.
        MSG msg{tool_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y), 0, {}};
        SendMessage(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Lets `ms` of layer time pass and runs the timers that fell due.
    void wait(DWORD ms) {
        VekTestClockAdvance(ms);
        pump();
    }
    std::string shownText() {
        // The buffer starts as zeros, so a tool with no text reads back as an empty string.
        char text[128] = {};
        TOOLINFO ti = info(0, text);
        // wParam gives the buffer size; lParam names the tool whose text is wanted.
        SendMessage(tip_, TTM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(&ti));
        return text;
    }
    HWND tip_ = nullptr;
    HWND tool_ = nullptr;
};

TEST_F(TooltipTest, TheTipShowsAfterTheInitialDelay) {
    TOOLINFO ti = info(0, const_cast<LPSTR>("Join the game"));
    ASSERT_TRUE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 1);
    relayMove(5, 5);
    // 400 ms is still short of the 500 ms delay; the next 200 ms carry it past.
    wait(400);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "not yet";
    wait(200);
    EXPECT_TRUE(IsWindowVisible(tip_)) << "after half a second of the layer clock";
    EXPECT_EQ(shownText(), "Join the game");
    SendMessage(tip_, TTM_POP, 0, 0);
    EXPECT_FALSE(IsWindowVisible(tip_));
}

TEST_F(TooltipTest, CallbackTextComesFromTtnNeedText) {
    int asked = 0;
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        // TOOLTIPTEXT begins with an NMHDR, so the same lParam is read both as the header and as
        // the full structure.
        auto* header = reinterpret_cast<NMHDR*>(l);
        if (m != WM_NOTIFY || header->code != TTN_NEEDTEXT) return std::nullopt;
        ++asked;
        auto* text = reinterpret_cast<TOOLTIPTEXT*>(l);
        EXPECT_EQ(header->hwndFrom, tip_);
        // idFrom is tool_'s handle because info() set TTF_IDISHWND.
        EXPECT_EQ(header->idFrom, reinterpret_cast<UINT_PTR>(tool_));
        EXPECT_TRUE(text->uFlags & TTF_IDISHWND);
        // The answer is written into szText, the fixed buffer inside the notification.
        strcpy(text->szText, "Ping 42 ms");
        return 0;
    };
    TOOLINFO ti = info(0, LPSTR_TEXTCALLBACK);
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    relayMove(5, 5);
    wait(600);
    EXPECT_TRUE(IsWindowVisible(tip_));
    // At least once rather than exactly once, since showing and reading the text may each ask.
    EXPECT_GE(asked, 1);
    EXPECT_EQ(shownText(), "Ping 42 ms");
    ctltest::parentReply() = nullptr;
}

TEST_F(TooltipTest, TextFromAStringResource) {
    TOOLINFO ti = info(0, MAKEINTRESOURCE(kJoinText));
    // With hinst set, the number in lpszText is looked up as a string resource of this module.
    ti.hinst = GetModuleHandle(nullptr);
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    relayMove(5, 5);
    wait(600);
    EXPECT_TRUE(IsWindowVisible(tip_));
    EXPECT_EQ(shownText(), "Join from a resource");
    // 999 is not in kStrings, so the module has no such string.
    ti.lpszText = MAKEINTRESOURCE(999);
    SendMessage(tip_, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(shownText(), "") << "a string the module lacks is no text";
}

// Each case is one way for the owner to fill in NMTTDISPINFO, together with the text the tip must
// show and the number of times the owner is asked across two reads.
struct DispInfoCase {
    const char* what;
    std::function<void(NMTTDISPINFO*)> answer;
    const char* shown;
    int asks; // how often two looks at the text ask the owner
};

// The owner answers TTN_GETDISPINFO in szText, with a string of its own, or with a string resource
// of info.hinst; TTF_DI_SETITEM makes the tip keep the answer.
TEST_F(TooltipTest, CallbackAnswersTakeEveryForm) {
    // static so the pointer handed to the tip stays valid after the callback returns.
    static char owned[] = "Owner's own string";
    // Without TTF_DI_SETITEM each of the two shownText() calls asks the owner again, giving 2.
    // With it the tip keeps the first answer, giving 1.
    const DispInfoCase cases[] = {
        {"szText", [](NMTTDISPINFO* i) { strcpy(i->szText, "In szText"); }, "In szText", 2},
        {"a pointer", [](NMTTDISPINFO* i) { i->lpszText = owned; }, "Owner's own string", 2},
        {"a string resource",
         [](NMTTDISPINFO* i) {
             i->lpszText = MAKEINTRESOURCE(kPingText);
             i->hinst = GetModuleHandle(nullptr);
         },
         "Ping from a resource", 2},
        {"kept with TTF_DI_SETITEM",
         [](NMTTDISPINFO* i) {
             strcpy(i->szText, "Asked once");
             i->uFlags |= TTF_DI_SETITEM;
         },
         "Asked once", 1},
    };
    for (const DispInfoCase& c : cases) {
        int asked = 0;
        // A fresh reply per case captures that case and its own counter. Because the tool is
        // deleted at the end of each pass, every case starts with no stored text.
        ctltest::parentReply() = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
            auto* header = reinterpret_cast<NMHDR*>(l);
            if (m != WM_NOTIFY || header->code != TTN_GETDISPINFO) return std::nullopt;
            ++asked;
            c.answer(reinterpret_cast<NMTTDISPINFO*>(l));
            return 0;
        };
        TOOLINFO ti = info(0, LPSTR_TEXTCALLBACK);
        SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        EXPECT_EQ(shownText(), c.shown) << c.what;
        EXPECT_EQ(shownText(), c.shown) << c.what;
        EXPECT_EQ(asked, c.asks) << c.what;
        SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        ctltest::parentReply() = nullptr;
    }
}

// A tracking tip ignores the mouse and the delays: the program shows it, moves it and hides it.
TEST_F(TooltipTest, TrackingTipsStandWhereTheProgramSays) {
    struct Case {
        const char* what;
        UINT flags;
        int below; // how far under the tracking point the tip's top is
    } cases[] = {
        {"TTF_ABSOLUTE: exactly at the point", TTF_TRACK | TTF_ABSOLUTE, 0},
        {"without TTF_ABSOLUTE: just below the point", TTF_TRACK, 2},
    };
    // Each pass adds the tool, exercises it and deletes it, so the next case starts with an empty
    // tip.
    for (const Case& c : cases) {
        TOOLINFO ti = info(c.flags, const_cast<LPSTR>("Tracking"));
        SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
        relayMove(5, 5);
        // 600 ms is past the 500 ms initial delay, so a tip driven by the mouse would already be
        // showing.
        wait(600);
        EXPECT_FALSE(IsWindowVisible(tip_)) << c.what << ": the mouse does not show a tracking tip";
        // The tracking point is set before activation so the tip first appears there; (200, 150)
        // is packed into lParam.
        SendMessage(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(200, 150));
        SendMessage(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_TRUE(IsWindowVisible(tip_)) << c.what << ": shown at once";
        RECT r{};
        GetWindowRect(tip_, &r);
        EXPECT_EQ(r.left, 200) << c.what;
        // For the TTF_ABSOLUTE case the top is 150; for the other it is 152.
        EXPECT_EQ(r.top, 150 + c.below) << c.what;
        SendMessage(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(260, 40));
        GetWindowRect(tip_, &r);
        EXPECT_EQ(r.left, 260) << c.what << ": follows the tracking point";
        EXPECT_EQ(r.top, 40 + c.below) << c.what;
        // A relayed move, TTM_POP and a full minute of layer time are all tried in turn.
        relayMove(50, 20);
        SendMessage(tip_, TTM_POP, 0, 0);
        wait(60000);
        EXPECT_TRUE(IsWindowVisible(tip_)) << c.what << ": no mouse, TTM_POP or time-out hides it";
        EXPECT_EQ(shownText(), "Tracking");
        SendMessage(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_FALSE(IsWindowVisible(tip_)) << c.what;
        SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    }
    TOOLINFO plain = info(0, const_cast<LPSTR>("Plain"));
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&plain));
    // The plain tool lacks TTF_TRACK, so activating tracking for it must not show the tip.
    SendMessage(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&plain));
    EXPECT_FALSE(IsWindowVisible(tip_)) << "a tool without TTF_TRACK does not track";
}

TEST_F(TooltipTest, SubclassedToolsRelayByThemselves) {
    // With TTF_SUBCLASS the tip sees tool_'s mouse messages directly, so this test sends them to
    // tool_ and never uses TTM_RELAYEVENT.
    TOOLINFO ti = info(TTF_SUBCLASS, const_cast<LPSTR>("Subclassed"));
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(tool_, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    wait(600);
    EXPECT_TRUE(IsWindowVisible(tip_));
    // The press and release go to tool_ and reach the tip through the subclass.
    SendMessage(tool_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessage(tool_, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(IsWindowVisible(tip_)) << "a press pops the tip";
    SendMessage(tip_, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessage(tip_, TTM_GETTOOLCOUNT, 0, 0), 0);
    // After TTM_DELTOOL the subclass is gone, so this move no longer reaches the tip.
    SendMessage(tool_, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
    wait(600);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "no longer relayed";
}

TEST_F(TooltipTest, RectangleToolsCoverOnlyTheirRectangle) {
    // Without TTF_IDISHWND, uId 1 is an ID chosen by the owner, and the tool covers only rect in
    // tool_'s client coordinates; hwnd here is tool_ itself.
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = tool_;
    ti.uId = 1;
    ti.rect = RECT{0, 0, 10, 10};
    ti.lpszText = const_cast<LPSTR>("corner");
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    // (50, 20) lies outside the 0..10 square, so even after the delay nothing shows.
    relayMove(50, 20);
    wait(600);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "outside the rectangle";
    relayMove(5, 5);
    wait(600);
    EXPECT_TRUE(IsWindowVisible(tip_));
    // The new rectangle spans x 40..60. The point (5, 5) now falls outside it, and the tip hides
    // on the next move without any wait.
    ti.rect = RECT{40, 0, 60, 30};
    SendMessage(tip_, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
    relayMove(5, 5);
    EXPECT_FALSE(IsWindowVisible(tip_)) << "moved away from the rectangle";
}

TEST_F(TooltipTest, AnInactiveTipStaysHidden) {
    TOOLINFO ti = info(0, const_cast<LPSTR>("x"));
    SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    // A deactivated tip ignores relayed moves, whatever the delay.
    SendMessage(tip_, TTM_ACTIVATE, FALSE, 0);
    relayMove(5, 5);
    wait(600);
    EXPECT_FALSE(IsWindowVisible(tip_));
    // The return value is the previous maximum width; -1 means no limit had been set.
    EXPECT_EQ(SendMessage(tip_, TTM_SETMAXTIPWIDTH, 0, 200), -1);
    EXPECT_EQ(SendMessage(tip_, TTM_GETMAXTIPWIDTH, 0, 0), 200);
    TOOLINFO tooSmall = ti;
    // cbSize 8 is far smaller than any TOOLINFO layout, so TTM_ADDTOOL fails.
    tooSmall.cbSize = 8;
    EXPECT_FALSE(SendMessage(tip_, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&tooSmall))) << "bad cbSize";
}

} // namespace
