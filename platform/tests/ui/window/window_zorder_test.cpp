// Z-order of top-level windows: the topmost band stays above every ordinary window whatever
// SetWindowPos, creation or activation asks, and GetWindow walks the order as it stands.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

class WindowZOrderTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto& [name, hwnd] : windows_)
            DestroyWindow(hwnd);
    }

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
        for (HWND at = GetTopWindow(nullptr); at; at = GetWindow(at, GW_HWNDNEXT)) {
            for (auto& [name, hwnd] : windows_) {
                if (hwnd != at) continue;
                bool topmost = GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST;
                out += topmost ? static_cast<char>(name - 'A' + 'a') : name;
            }
        }
        return out;
    }

    std::map<char, HWND> windows_;
};

TEST_F(WindowZOrderTest, NewWindowsOpenBelowTheTopmostBand) {
    make('A');
    make('T', WS_EX_TOPMOST);
    make('B');
    EXPECT_EQ(order(), "tBA");
    make('U', WS_EX_TOPMOST);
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
        char after; // a window's name, or 0 to use `special`
        HWND special;
        const char* expected;
    };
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
    ShowWindow(windows_['T'], SW_SHOWNA);
    ShowWindow(windows_['A'], SW_SHOW);
    EXPECT_EQ(order(), "tAB") << "the activated window rises, below the topmost one";
    ShowWindow(windows_['B'], SW_SHOW);
    SetActiveWindow(windows_['A']);
    EXPECT_EQ(order(), "tAB");
    SetWindowPos(windows_['B'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(order(), "tBA") << "activating SetWindowPos keeps the place it asked for";
    EXPECT_EQ(GetActiveWindow(), windows_['B']);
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
    ASSERT_EQ(order(), "BQPO");
    SetWindowPos(windows_['O'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "QPOB") << "the owner brings what it owns along, above itself";
    SetWindowPos(windows_['B'], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(windows_['O'], windows_['B'], 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(order(), "BQPO");

    for (char name : {'O', 'P', 'Q'})
        ShowWindow(windows_[name], SW_SHOWNA);
    ShowWindow(windows_['O'], SW_MINIMIZE);
    EXPECT_FALSE(IsWindowVisible(windows_['P'])) << "hidden with its owner";
    EXPECT_TRUE(IsWindowVisible(windows_['Q'])) << "owned by P, not by the minimised window";
    ShowWindow(windows_['O'], SW_RESTORE);
    EXPECT_TRUE(IsWindowVisible(windows_['P'])) << "back with its owner";
}

} // namespace
