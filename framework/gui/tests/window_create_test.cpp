// Creating framework windows: from a window section and from a template, the defaults of a bare
// section, the default theme standing in for a missing section, re-skinning a live window, the
// style keywords, the tray record of a SysTray window, and the texts of what can't be created.
#include "support/gui_fixture.h"

#include "gui_internal.h"

namespace {

int widthOf(HWND hWnd) {
    RECT r;
    GetWindowRect(hWnd, &r);
    return r.right - r.left;
}

int heightOf(HWND hWnd) {
    RECT r;
    GetWindowRect(hWnd, &r);
    return r.bottom - r.top;
}

std::string textOf(HWND hWnd) {
    // The buffer starts empty, so a failed call gives an empty string.
    char text[256] = "";
    GetWindowText(hWnd, text, sizeof text);
    return text;
}

std::string classOf(HWND hWnd) {
    char name[256] = "";
    GetClassName(hWnd, name, sizeof name);
    return name;
}

int idOf(HWND parent, const char* object) {
    HWND control = vekObjGetWnd(parent, object);
    // -1 stands for an object that is not there, apart from a real ID of 0.
    return control ? GetWindowLong(control, GWL_ID) : -1;
}

class WindowCreate : public GuiTest {};

TEST_F(WindowCreate, ABareSectionMakesAHundredPixelWindowNamedAfterItself) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=Bare]\n[EndWindowCreate]", "Bare");
    ASSERT_TRUE(window);
    EXPECT_EQ(widthOf(window->hWnd), 100);
    EXPECT_EQ(heightOf(window->hWnd), 100);
    EXPECT_EQ(textOf(window->hWnd), "Bare");
    EXPECT_EQ(classOf(window->hWnd), "Bare");
    // A plain section gets no skin.
    EXPECT_EQ(window->pSkin, nullptr);
    EXPECT_EQ(vekGUIGetWindow(window->hWnd), window);
    EXPECT_TRUE(IsWindowVisible(window->hWnd)) << "a 0 answer to WM_VEKINIT shows the window";
    EXPECT_EQ(takeWindowMessages(), std::vector<std::string>{"WM_VEKINIT:5"});
}

TEST_F(WindowCreate, ABareBitmapWindowStretchesAtColumnAndRowFiftyOne) {
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=Skin BitmapWindow background=main.bmp]\n[EndWindowCreate]",
        "Skin");
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->pSkin);
    // The stretch point is checked as the sum of mid and tile, which comes to 51 on each axis.
    EXPECT_EQ(window->pSkin->xMid + window->pSkin->xTile, 51);
    EXPECT_EQ(window->pSkin->yMid + window->pSkin->yTile, 51);
    EXPECT_EQ(window->iMinW, 180) << "without MinW the bitmap's width";
    EXPECT_EQ(window->iMinH, 260);
    EXPECT_EQ(widthOf(window->hWnd), 180) << "never smaller than its bitmap";
    // A bitmap window is a popup window.
    EXPECT_EQ(GetWindowLong(window->hWnd, GWL_STYLE) & WS_POPUP, WS_POPUP);
}

TEST_F(WindowCreate, KeysAndControlsComeFromTheSectionAndItsTemplate) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=Ask Template=Dialog width=240 title='Ask me']\n"
                                    "[TestBox name=stQuestion x1=10 y1=10 Width=200 Height=20]\n"
                                    "[EndWindowCreate]",
                                    "Ask");
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;
    EXPECT_EQ(widthOf(hWnd), 240) << "the window's own key wins";
    EXPECT_EQ(heightOf(hWnd), 120) << "what it leaves unset comes from the template";
    EXPECT_EQ(textOf(hWnd), "Ask me");
    // Activate and Escape come from the template, since the window line sets neither.
    EXPECT_STREQ(window->szActivate, "btnOK");
    EXPECT_STREQ(window->szEscape, "btnCancel");
    EXPECT_EQ(GetWindowLong(hWnd, GWL_STYLE) & (WS_CAPTION | WS_SYSMENU), WS_CAPTION | WS_SYSMENU)
        << "the template's style keywords are added";
    // Controls are numbered from 0 in the order they are made: the template's btnOK 0 and
    // btnCancel 1, then the window's stQuestion 2, leaving 3 as the next free ID.
    EXPECT_EQ(idOf(hWnd, "btnOK"), 0) << "template controls first";
    EXPECT_EQ(idOf(hWnd, "btnCancel"), 1);
    EXPECT_EQ(idOf(hWnd, "stQuestion"), 2);
    EXPECT_EQ(window->nNextID, 3);
}

TEST_F(WindowCreate, AWindowOnlyTheDefaultThemeDescribesComesFromThere) {
    // The Test theme has no OnlyInDefault section, so the window is built from the default theme's
    // windows.vek with that section's class.
    PVEK_WINDOW window = create("windows.vek", "OnlyInDefault");
    ASSERT_TRUE(window);
    EXPECT_EQ(classOf(window->hWnd), "VEKOnlyDefault");
    EXPECT_TRUE(vekObjGetWnd(window->hWnd, "stHello"));
    // vekGUIWD(NULL, TRUE) reports the current theme, which is Test again once the window is made.
    EXPECT_STREQ(vekGUIWD(NULL, TRUE), "Test") << "the theme is switched back";
    // Falling back to the default theme raises no box.
    EXPECT_TRUE(takeMessageBoxes().empty());
}

TEST_F(WindowCreate, WhatCantBeCreatedIsToldAndLeavesNoRecord) {
    struct Case {
        const char* what;
        std::string script;
        const char* name;
        std::vector<std::string> boxes;
    } cases[] = {
        {"unknown window (looked for in the default theme too)", "[BeginWindowCreate name=Other]",
         "Nope",
         {"VEK2 Error|VEKSCRIPT: Could not load case.vek",
          "VEK|Could not find Window:Nope in Script:case.vek"}},
        {"unknown template (looked for in the default theme too)",
         "[BeginWindowCreate name=T Template=Nope]", "T",
         {"VEK2 Error|VEKSCRIPT: Could not load templates.vek", "VEK|Template: Nope not found"}},
        {"missing background", "[BeginWindowCreate name=B BitmapWindow background=nope.bmp]", "B",
         {"VEK2 Error|Could not load Bitmap: nope.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(createFrom(c.script, c.name), nullptr);
        std::vector<std::string> boxes = takeMessageBoxes();
        // The first part of a VEK2 Error box is the text; the system's description follows.
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            EXPECT_EQ(boxes[i].substr(0, c.boxes[i].size()), c.boxes[i]);
    }
    // The window made before its background failed to load was destroyed, so no window titled B is
    // left.
    EXPECT_EQ(FindWindow(NULL, "B"), nullptr) << "the window without its bitmap is gone";
}

TEST_F(WindowCreate, OddKeysStillGiveAWorkingWindow) {
    struct Case {
        const char* what;
        const char* keys;
    } cases[] = {
        {"negative size", "width=-40 height=-1"},
        {"huge size", "width=99999 height=99999"},
        {"stretch point past the bitmap", "BitmapWindow background=small.bmp xMid=500 yMid=-7"},
        {"tiles of zero and less", "BitmapWindow background=small.bmp xTile=0 yTile=-3"},
        {"tiles wider than the bitmap", "BitmapWindow background=small.bmp xTile=90 yTile=90"},
        {"a template naming itself twice", "Template=Dialog Template=Dialog"},
        {"keys without values", "width height title class Activate Escape Focus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PVEK_WINDOW window = createFrom(std::string("[BeginWindowCreate name=Odd ") + c.keys + "]",
                                        "Odd");
        ASSERT_TRUE(window);
        HWND hWnd = window->hWnd;
        RECT at;
        GetWindowRect(hWnd, &at);
        // Each odd window is resized to 300 by 200 and painted at once, so its layout and drawing
        // run with the odd values before a forced destroy.
        vekGUIPos(hWnd, at.left, at.top, 300, 200, TRUE);
        UpdateWindow(hWnd);
        EXPECT_EQ(vekGUIDestroy(hWnd, TRUE), VEK_GONE);
    }
}

TEST_F(WindowCreate, ReskinningKeepsTheWindowAndReplacesItsObjects) {
    writeSandboxFile("Themes/Test/case.vek",
                     "[BeginWindowCreate name=First Activate=a]\n[TestBox name=a]\n[TestBox name=b]\n"
                     "[EndWindowCreate]\n"
                     "[BeginWindowCreate name=Second Escape=c]\n[TestBox name=c]\n[EndWindowCreate]\n");
    PVEK_WINDOW window = create("case.vek", "First");
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;
    takeControlLog();
    // Passing the live window as the fifth argument re-skins it instead of making a new one.
    PVEK_WINDOW again = vekGUICreate("case.vek", "Second", recordingProc, GetModuleHandle(NULL),
                                     window, NULL, SW_SHOW);
    EXPECT_EQ(again, window);
    EXPECT_EQ(again->hWnd, hWnd);
    // The old objects are destroyed in order, and numbering starts from 0 again for the new one.
    EXPECT_EQ(takeControlLog(),
              (std::vector<std::string>{"destroy a", "destroy b", "create c id 0"}));
    EXPECT_FALSE(vekObjGetWnd(hWnd, "a"));
    EXPECT_TRUE(vekObjGetWnd(hWnd, "c"));
    // Second sets no Activate, so the old value is cleared rather than kept, and its Escape is c.
    EXPECT_EQ(window->szActivate, nullptr);
    EXPECT_STREQ(window->szEscape, "c");
}

TEST_F(WindowCreate, ASysTrayWindowIsAskedForItsIconAndTip) {
    struct Seen {
        UINT id = 0;
        int icon = -1;
        std::string list, tip;
        LPARAM object = -1;
    };
    // A lambda that captures nothing converts to WNDPROC, so the record it fills has to be static.
    // It is reset on each run.
    static Seen seen;
    seen = Seen();
    WNDPROC proc = [](HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        // A WM_VEKNOTIFY with a non-zero wParam carries the tray record, whose fields are copied
        // out during the call.
        if (msg == WM_VEKNOTIFY && wParam) {
            PVEK_TRAY tray = (PVEK_TRAY)wParam;
            seen = {tray->uID, tray->iIcon, tray->szList, tray->szTip, lParam};
        }
        return vekDefWndProc(hWnd, msg, wParam, lParam);
    };
    writeSandboxFile("Themes/Test/case.vek", "[BeginWindowCreate name=Tray SysTray Icon=7]");
    ASSERT_TRUE(vekGUICreate("case.vek", "Tray", proc, GetModuleHandle(NULL), NULL, NULL, 0));
    // Only Icon is given, so the ID 10, the Main list, the tip VEK2 and the object 0 are what a
    // SysTray window gets when those keys are left unset.
    EXPECT_EQ(seen.id, 10u);
    EXPECT_EQ(seen.icon, 7);
    EXPECT_EQ(seen.list, "Main");
    EXPECT_EQ(seen.tip, "VEK2");
    EXPECT_EQ(seen.object, 0);
}

TEST(WindowStyles, EachKeywordSetsItsBitInItsWord) {
    struct Case {
        const char* what;
        DWORD style, exStyle, flags, menu;
    } cases[] = {
        {"Border", 0x00800000, 0, 0, 0},         {"caption", 0x00C00000, 0, 0, 0},
        {"ChildWindow", 0x40000000, 0, 0, 0},    {"OverlappedWindow", 0x00CF0000, 0, 0, 0},
        {"PopupWindow", 0x80880000, 0, 0, 0},    {"BitmapWindow", 0x100, 0, 0, 0},
        {"Standard", 0x50000000, 0, 0, 0},       {"MinimizeBox", 0x00020000, 0, 0, 0},
        {"Ex_ToolWindow", 0, 0x80, 0, 0},        {"Ex_PaletteWindow", 0, 0x188, 0, 0},
        {"Ex_AppWindow", 0, 0x40000, 0, 0},      {"Ex_TopMost", 0, 0x8, 0, 0},
        {"LockToRight", 0, 0, 0x1, 0},           {"NoSize", 0, 0, 0x4, 0},
        {"2State", 0, 0, 0x8, 0},                {"SysTray", 0, 0, 0x10, 0},
        {"Docking", 0, 0, 0x20, 0},              {"AutoSizeX", 0, 0, 0x800, 0},
        {"VCenter", 0, 0, 0x400, 0},             {"MENU_XCENTER", 0, 0, 0, 0x100},
        {"menu_bottom", 0, 0, 0, 0x80},          {"Ex_ToolWindow Ex_AppWindow", 0, 0x80, 0, 0},
        {"Tiled Overlapped Ex_Left", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = std::string("[Line ") + c.what + "]";
        writeSandboxFile("Themes/Default/styles.vek", text);
        PVEK_SCRIPT script = vekScriptParse("styles.vek");
        DWORD style = 0, exStyle = 0, flags = 0, menu = 0;
        vekGUIGetStyles(script, 0, &style, &exStyle, &flags, &menu);
        EXPECT_EQ(style, c.style);
        EXPECT_EQ(exStyle, c.exStyle);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(menu, c.menu);
        vekGUIGetStyles(script, 0, &style, NULL, NULL, NULL); // words may be left out
        vekScriptFree(script);
    }
}

} // namespace
