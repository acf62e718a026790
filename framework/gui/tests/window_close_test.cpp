// Closing framework windows: the question first (WM_VEKPRECLOSE), the order of the framework's
// messages while a window dies, owned windows and every other window going before their owner or
// the main window, the session ending, and the built-in objects VEK_EXIT, VEK_HIDE and VEK_MAX.
#include "support/gui_fixture.h"

#include "vektest.h"

#include <algorithm>

namespace {

class WindowClose : public GuiTest {
protected:
    // The script gives the window the three built-in objects and a pair where a names b as its
    // Activate. Extra keywords go on the window line, and parent becomes the window's owner.
    PVEK_WINDOW make(const char* name, HWND parent = NULL, const char* extra = "") {
        std::string script = std::string("[BeginWindowCreate name=") + name + " " + extra +
                             "]\n[TestBox name=VEK_EXIT]\n[TestBox name=VEK_MAX Width=10 Height=10]"
                             "\n[TestBox name=VEK_HIDE]\n[TestBox name=a Activate=b]\n"
                             "[TestBox name=b]\n[EndWindowCreate]";
        writeSandboxFile(std::string("Themes/Test/") + name + ".vek", script);
        return create((std::string(name) + ".vek").c_str(), name, parent);
    }
    // A click on an object as the test control reports it.
    void click(HWND hWnd, const char* object) {
        SendMessage(vekObjGetWnd(hWnd, object), WM_LBUTTONUP, 0, 0);
    }
};

TEST_F(WindowClose, ARefusedCloseLeavesTheWindow) {
    PVEK_WINDOW window = make("Refuser");
    HWND hWnd = window->hWnd;
    takeWindowMessages();
    // A non-zero answer to WM_VEKPRECLOSE refuses the close.
    answerPreClose(1);
    EXPECT_EQ(vekGUIClose(hWnd), 0);
    // A plain WM_CLOSE asks the same question and is refused too, so two questions are logged.
    SendMessage(hWnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(hWnd));
    EXPECT_EQ(vekGUIGetWindow(hWnd), window);
    EXPECT_EQ(takeWindowMessages(),
              (std::vector<std::string>{"WM_VEKPRECLOSE", "WM_VEKPRECLOSE"}));
}

TEST_F(WindowClose, ADyingWindowHearsCloseBeforeItsRecordGoesAndDestroyAfter) {
    PVEK_WINDOW window = make("Dying");
    HWND hWnd = window->hWnd;
    takeWindowMessages();
    answerPreClose(1);
    EXPECT_EQ(vekGUIDestroy(hWnd, TRUE), VEK_GONE) << "forced: the answer is not heeded";
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(vekGUIGetWindow(hWnd), nullptr);
    // The question comes first, then the Windows destruction, and only then the framework's close
    // and destroy notes.
    EXPECT_EQ(takeWindowMessages(), (std::vector<std::string>{"WM_VEKPRECLOSE", "WM_DESTROY",
                                                              "WM_VEKCLOSE", "WM_VEKDESTROY"}));
}

TEST_F(WindowClose, TheBuiltInObjectsActWhenClicked) {
    PVEK_WINDOW window = make("Clicks");
    HWND hWnd = window->hWnd;
    takeControlLog();

    click(hWnd, "a");
    // Clicking a activates b, the object its Activate key names, and the control is told its
    // window is still there.
    EXPECT_EQ(takeControlLog(), (std::vector<std::string>{"activate b by a", "command a kept"}));

    RECT before, maximised, after, work = {};
    GetWindowRect(hWnd, &before);
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowText(vekObjGetWnd(hWnd, "VEK_MAX"), "+");
    click(hWnd, "VEK_MAX");
    GetWindowRect(hWnd, &maximised);
    click(hWnd, "VEK_MAX");
    GetWindowRect(hWnd, &after);
    // Maximising fills the work area reported by the system, not the whole screen.
    EXPECT_EQ(maximised.right - maximised.left, work.right - work.left);
    EXPECT_EQ(maximised.bottom - maximised.top, work.bottom - work.top);
    // The second click puts the window back at exactly the rectangle it had before.
    EXPECT_EQ(std::vector<LONG>({after.left, after.top, after.right, after.bottom}),
              std::vector<LONG>({before.left, before.top, before.right, before.bottom}));

    // The first VEK_EXIT click is refused by the answer 1. The second, answered with 0, closes the
    // window.
    answerPreClose(1);
    click(hWnd, "VEK_EXIT");
    EXPECT_TRUE(IsWindow(hWnd));
    answerPreClose(0);
    click(hWnd, "VEK_EXIT");
    EXPECT_FALSE(IsWindow(hWnd));
    std::vector<std::string> log = takeControlLog();
    EXPECT_EQ(log.back(), "command VEK_EXIT gone") << "the control is told not to touch itself";
}

TEST_F(WindowClose, AMenuItemNamingABuiltInObjectActsLikeIt) {
    HWND hWnd = make("Menu")->hWnd;
    // The menu message carries a define pointer in wParam. Only a define whose name is a built-in
    // object acts, so MM_OTHER leaves the window.
    PTHEME_DEFINE exit = vekThemeAddDefine("VEK_EXIT", NULL, NULL, "Exit", 0, NULL, 0, 0, 0, NULL,
                                           NULL);
    PTHEME_DEFINE other = vekThemeAddDefine("MM_OTHER", NULL, NULL, "Other", 0, NULL, 0, 0, 0,
                                            NULL, NULL);
    SendMessage(hWnd, WM_VEKMENU, (WPARAM)other, 0);
    EXPECT_TRUE(IsWindow(hWnd));
    SendMessage(hWnd, WM_VEKMENU, (WPARAM)exit, 0);
    EXPECT_FALSE(IsWindow(hWnd));
}

TEST_F(WindowClose, ADoubleClickOnTheTrayIconBringsTheWindowBack) {
    HWND hWnd = make("Tray", NULL, "SysTray")->hWnd;
    // The window is minimised and hidden, like one waiting in the tray.
    ShowWindow(hWnd, SW_MINIMIZE);
    ShowWindow(hWnd, SW_HIDE);
    // A single button press on the tray icon does nothing.
    SendMessage(hWnd, WM_VEKTRAY, VEK_TRAY_ID, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsWindowVisible(hWnd)) << "only a double click restores";
    SendMessage(hWnd, WM_VEKTRAY, VEK_TRAY_ID, WM_LBUTTONDBLCLK);
    EXPECT_TRUE(IsWindowVisible(hWnd));
    EXPECT_FALSE(IsIconic(hWnd));
}

TEST_F(WindowClose, HideMinimisesAndHidesAToolWindow) {
    HWND plain = make("Plain")->hWnd;
    HWND tool = make("Tool", NULL, "Ex_ToolWindow")->hWnd;
    click(plain, "VEK_HIDE");
    // VEK_HIDE minimises a plain window but hides a tool window. vekGUIMinimizeAll then does the
    // same to each window.
    click(tool, "VEK_HIDE");
    EXPECT_TRUE(IsIconic(plain));
    EXPECT_FALSE(IsWindowVisible(tool));
    ShowWindow(plain, SW_RESTORE);
    ShowWindow(tool, SW_SHOW);
    vekGUIMinimizeAll();
    EXPECT_TRUE(IsIconic(plain));
    EXPECT_FALSE(IsWindowVisible(tool));
}

TEST_F(WindowClose, ClosingTheMainWindowClosesEveryOtherFirst) {
    HWND other1 = make("Other1")->hWnd;
    HWND other2 = make("Other2")->hWnd;
    HWND main = make("Main1")->hWnd;
    // Main1 is marked as the main window, which is what makes the other two close first.
    vekMainSet(main, 0);
    takeWindowMessages();
    EXPECT_EQ(vekGUIClose(main), VEK_GONE);
    EXPECT_FALSE(IsWindow(other1));
    EXPECT_FALSE(IsWindow(other2));
    EXPECT_FALSE(IsWindow(main));
    std::vector<std::string> seen = takeWindowMessages();
    ASSERT_GE(seen.size(), 4u);
    // The two others are asked and go before the main window is even asked.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "WM_VEKDESTROY"), 3);
    // The last WM_VEKPRECLOSE found from the end is the main window's question, and base() points
    // one past it. Counting from the start up to there finds the two destroy notes of the others,
    // out of the three in all.
    auto mainAsked = std::find(seen.rbegin(), seen.rend(), "WM_VEKPRECLOSE").base();
    EXPECT_EQ(std::count(seen.begin(), mainAsked, "WM_VEKDESTROY"), 2);
}

TEST_F(WindowClose, OwnedFrameworkWindowsGoWithTheirOwner) {
    HWND owner = make("Owner")->hWnd;
    HWND owned = make("Owned", owner, "BitmapWindow background=small.bmp")->hWnd;
    ASSERT_TRUE(IsWindow(owned));
    // The owner is closed unforced, yet the bitmap window it owns is destroyed and its record
    // removed as well.
    EXPECT_EQ(vekGUIDestroy(owner, FALSE), VEK_GONE);
    EXPECT_FALSE(IsWindow(owned));
    EXPECT_EQ(vekGUIGetWindow(owned), nullptr);
}

TEST_F(WindowClose, CloseAllWaitsUntilOnlyTheMainWindowIsLeft) {
    HWND main = make("Keeper")->hWnd;
    HWND a = make("GoA")->hWnd;
    HWND b = make("GoB")->hWnd;
    vekMainSet(main, 0);
    // vekGUICloseAll closes GoA and GoB and leaves the main window.
    vekGUICloseAll();
    EXPECT_TRUE(IsWindow(main));
    EXPECT_FALSE(IsWindow(a));
    EXPECT_FALSE(IsWindow(b));
}

TEST_F(WindowClose, TheSessionEndingAsksThenDestroys) {
    HWND hWnd = make("Session")->hWnd;
    takeWindowMessages();
    answerPreClose(1);
    EXPECT_TRUE(VekTestEndSession(FALSE));
    // Messages posted during the session end are pumped before the window is checked.
    pump();
    EXPECT_FALSE(IsWindow(hWnd)) << "the session does not wait for an answer";
    std::vector<std::string> seen = takeWindowMessages();
    ASSERT_FALSE(seen.empty());
    // The question is still asked first, and the destroy note comes last even though the answer
    // was 1.
    EXPECT_EQ(seen.front(), "WM_VEKPRECLOSE");
    EXPECT_EQ(seen.back(), "WM_VEKDESTROY");
}

} // namespace
