// The GUI thread's message hook on real key input: Enter and Escape activating the window's
// Activate and Escape objects (unless a multi-line edit wants Enter, or the window lets Escape
// through), and Tab moving the focus between tab stops.
#include "support/gui_fixture.h"

#include "vektest.h"

namespace {

// Each test starts with the focus on edLine, the tab stops in the order edLine, edText, btnOK,
// btnCancel, and btnOK disabled.
class WindowKeys : public GuiTest {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        ensureEditClass();
        window_ = createFrom("[BeginWindowCreate name=Keys Activate=btnOK Escape=btnCancel "
                             "Focus=edLine width=300 height=200]\n"
                             "[TestEdit name=edLine x1=10 y1=10 Width=100 Height=20 TabStop]\n"
                             "[TestEdit name=edText x1=10 y1=40 Width=100 Height=60 MultiLine "
                             "TabStop]\n"
                             "[TestBox name=btnOK x1=10 y1=110 Width=60 Height=20 TabStop Disabled]\n"
                             "[TestBox name=btnCancel x1=80 y1=110 Width=60 Height=20 TabStop]\n"
                             "[EndWindowCreate]",
                             "Keys");
        ASSERT_TRUE(window_);
        // Pumping and then taking both logs throws away what creation recorded, so each test's
        // expectations see only its own keys.
        pump();
        takeControlLog();
        takeWindowMessages();
    }
    HWND object(const char* name) { return vekObjGetWnd(window_->hWnd, name); }
    // Keys go to the focus, as typed keys do.
    void press(const char* name, int vk) {
        // The hook judges a key by the object that has the focus, so focus is set before the key
        // goes in. Each press is a key-down and a key-up, and pump() then delivers both.
        SetFocus(object(name));
        VekTestInjectKey(object(name), vk, TRUE, NULL);
        VekTestInjectKey(object(name), vk, FALSE, NULL);
        pump();
    }
    PVEK_WINDOW window_ = NULL;
};

TEST_F(WindowKeys, EnterActivatesTheActivateObject) {
    // edLine is a single-line edit, so Enter goes to the window's Activate object.
    press("edLine", VK_RETURN);
    EXPECT_EQ(takeControlLog(), std::vector<std::string>{"activate btnOK by keyboard"});
}

TEST_F(WindowKeys, AMultiLineEditThatWantsEnterKeepsIt) {
    // edText is MultiLine, so it keeps Enter and nothing is activated.
    press("edText", VK_RETURN);
    EXPECT_TRUE(takeControlLog().empty());
}

TEST_F(WindowKeys, EscapeAsksTheWindowFirst) {
    // A nonzero answer to WM_VEKESCAPE lets Escape through; zero makes the window activate its
    // Escape object. Both presses send the message, hence the two WM_VEKESCAPE entries at the end.
    answerEscape(1);
    press("edLine", VK_ESCAPE);
    EXPECT_TRUE(takeControlLog().empty()) << "the window let the key through";
    answerEscape(0);
    press("edLine", VK_ESCAPE);
    EXPECT_EQ(takeControlLog(), std::vector<std::string>{"activate btnCancel by keyboard"});
    EXPECT_EQ(takeWindowMessages(), (std::vector<std::string>{"WM_VEKESCAPE", "WM_VEKESCAPE"}));
}

TEST_F(WindowKeys, TabMovesToTheNextEnabledTabStopAndWraps) {
    SetFocus(object("edLine"));
    press("edLine", VK_TAB);
    EXPECT_EQ(GetFocus(), object("edText"));
    press("edText", VK_TAB);
    EXPECT_EQ(GetFocus(), object("btnCancel")) << "the disabled button is passed over";
    press("btnCancel", VK_TAB);
    EXPECT_EQ(GetFocus(), object("edLine")) << "after the last comes the first";
}

TEST_F(WindowKeys, TheOldWheelMessageReachesTheWindowUnderTheCursor) {
    // The counter is static because the lambda must capture nothing to convert to a WNDPROC; it is
    // reset because the static outlives each run.
    static WPARAM turned = 0;
    turned = 0;
    WNDPROC proc = [](HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_MOUSEWHEEL) turned = wParam;
        return vekDefWndProc(hWnd, msg, wParam, lParam);
    };
    writeSandboxFile("Themes/Test/wheel.vek",
                     "[BeginWindowCreate name=Wheel x1=200 y1=200 width=100 height=80]");
    PVEK_WINDOW wheel = vekGUICreate("wheel.vek", "Wheel", proc, GetModuleHandle(NULL), NULL,
                                     NULL, SW_SHOW);
    ASSERT_TRUE(wheel);
    RECT at;
    GetWindowRect(wheel->hWnd, &at);
    // 50,40 from the window's corner is the middle of its 100x80 area.
    SetCursorPos(at.left + 50, at.top + 40);
    // The registered message is posted to the Keys window, yet the test expects WM_MOUSEWHEEL with
    // the same wParam at the Wheel window, the one under the cursor.
    PostMessage(window_->hWnd, RegisterWindowMessage("MSWHEEL_ROLLMSG"), (WPARAM)-120, 0);
    pump();
    EXPECT_EQ(turned, (WPARAM)-120);
}

} // namespace
