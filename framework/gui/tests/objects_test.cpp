// Objects and the control registry: control statements made by creation functions found through
// "controls.vek" and "cache.vek" (real modules loaded by name, including ones that fail), the
// identifiers they get, controls added later from a BeginControls section, the common keys every
// object reads, the vekObj accessors, and the Ad rule.
#include "support/gui_fixture.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

class Objects : public GuiTest {
protected:
    // Returns -1 when no control of that name is found under the window, so a test can tell a
    // skipped statement from one that got identifier 0.
    int idOf(HWND hWnd, const char* name) {
        HWND control = vekObjGetWnd(hWnd, name);
        return control ? GetWindowLong(control, GWL_ID) : -1;
    }
};

// A theme whose control registry names modules and functions that are not there.
class BrokenRegistry : public Objects {
protected:
    // Stops the GUI the base fixture started and restarts it on a Broken theme whose registry
    // holds one usable entry. The others name a module that is cached but absent, a missing
    // function, a module left out of cache.vek, and no DllFile key at all.
    void SetUp() override {
        Objects::SetUp();
        vekGUICleanup();
        fs::create_directories(sandboxBase() + "/Themes/Broken");
        // TestBox's DllFile is written in capitals while cache.vek lists it in lower case; the
        // tests below still expect it to resolve.
        writeSandboxFile("Themes/Broken/controls.vek",
                         "[AddControl Name=TestBox FuncEntry=CreateTestBox DllFile=VEKTESTCTRL.dll]\n"
                         "[AddControl Name=Ghost FuncEntry=CreateTestBox DllFile=vekghost.dll]\n"
                         "[AddControl Name=Lost FuncEntry=CreateNothing DllFile=vektestctrl.dll]\n"
                         "[AddControl Name=Uncached FuncEntry=CreateTestBox DllFile=vekother.dll]\n"
                         "[AddControl Name=Half FuncEntry=CreateTestBox]\n");
        // vekghost.dll is listed for caching but cannot be loaded, which gives the single start-up
        // message checked by the first test.
        writeSandboxFile("Themes/Broken/cache.vek",
                         "[AddModule Name=vektestctrl.dll]\n[AddModule Name=vekghost.dll]\n");
        vekGUIWD("Broken", FALSE);
        // Empties the message queue before init, so each test sees only the messages from starting
        // on this theme.
        takeMessageBoxes();
        ASSERT_TRUE(vekGUIInit());
    }
    // Selects the Test theme again before the base teardown runs.
    void TearDown() override {
        vekGUIWD("Test", FALSE);
        Objects::TearDown();
    }
};

// Exactly one box is expected: the registry's other faults are reported only when a statement uses
// them, not at start-up.
TEST_F(BrokenRegistry, AModuleThatDoesNotLoadIsToldAtStartUp) {
    std::vector<std::string> boxes = takeMessageBoxes();
    EXPECT_EQ(boxes, std::vector<std::string>{"VEK|Can't link to DLL! (vekghost.dll)"});
}

TEST_F(BrokenRegistry, ControlsThatCantBeMadeAreToldAndSkippedWithoutUsingAnIdentifier) {
    // Discards the start-up message so that only messages from creating the window are compared.
    takeMessageBoxes();
    // Of the nine statements inside the window, only a, b and c name a usable control. Unknown and
    // Half fail without any message, while Ghost, Lost and Uncached each report one.
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=W]\n[TestBox name=a]\n"
                                    "[Unknown name=u]\n[Ghost name=g]\n[TestBox name=b]\n"
                                    "[Lost name=l]\n[Uncached name=n]\n[Half name=h]\n"
                                    "[testbox name=c]\n[EndWindowCreate]\n[TestBox name=after]",
                                    "W");
    ASSERT_TRUE(window);
    HWND hWnd = window->hWnd;
    // Identifiers count up from 0 in statement order and are given only to controls that were
    // made. So b gets 1 although two statements failed before it, and nNextID ends at 3, the
    // number of controls made.
    EXPECT_EQ(idOf(hWnd, "a"), 0);
    EXPECT_EQ(idOf(hWnd, "b"), 1);
    EXPECT_EQ(idOf(hWnd, "c"), 2) << "command words compare without case";
    EXPECT_EQ(idOf(hWnd, "after"), -1) << "statements after EndWindowCreate are not the window's";
    EXPECT_EQ(window->nNextID, 3);
    std::vector<std::string> boxes = takeMessageBoxes();
    std::vector<std::string> expected = {
        "VEK|DLL Module: vekghost.dll wasnot specified in cache script.",
        "VEK2 Error|Could not find Func Entry CreateNothing in Module vektestctrl.dll",
        "VEK|DLL Module: vekother.dll wasnot specified in cache script.",
    };
    // Only the start of each message is compared, so any text after the expected part does not
    // matter.
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); i++)
        EXPECT_EQ(boxes[i].substr(0, expected[i].size()), expected[i]);
}

// Deletes the Broken theme's cache.vek and moves Default's aside, then expects init to fail with
// the cache message as the last box.
TEST_F(BrokenRegistry, ControlAndCacheScriptsAreRequired) {
    vekGUICleanup();
    fs::remove(sandboxBase() + "/Themes/Broken/cache.vek");
    fs::rename(sandboxBase() + "/Themes/Default/cache.vek", sandboxBase() + "/Themes/cache.keep");
    takeMessageBoxes();
    EXPECT_FALSE(vekGUIInit());
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "VEK|Can't open Cache script file! (cache.vek)");
    // The Default cache script is put back and the GUI restarted, so that TearDown's theme switch
    // and later tests run on a started GUI.
    fs::rename(sandboxBase() + "/Themes/cache.keep", sandboxBase() + "/Themes/Default/cache.vek");
    vekGUICleanup();
    ASSERT_TRUE(vekGUIInit());
}

TEST_F(Objects, ModulesAreLoadedOnceAndKept) {
    // Module names match without regard to case: adding an already loaded module returns the same
    // handle and reports nothing.
    HMODULE cached = vekGUIModAdd("vektestctrl.dll");
    EXPECT_TRUE(cached);
    EXPECT_EQ(vekGUIModAdd("VekTestCtrl.DLL"), cached);
    HMODULE plug = vekGUIModAdd("vektestplug.dll");
    EXPECT_TRUE(plug);
    EXPECT_EQ(vekGUIModAdd("vektestplug.dll"), plug);
    EXPECT_EQ(vekGUIModAdd("vekabsent.dll"), nullptr);
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The 46 characters are the title, the text and its newline ("VEK2 Error|" 11, the text 34,
    // newline 1); anything after them is ignored.
    EXPECT_EQ(boxes[0].substr(0, 46), "VEK2 Error|Can't link to DLL! (vekabsent.dll)\n");
}

TEST_F(Objects, ControlsAddedLaterTakeTheNextIdentifiers) {
    // The Rows section holds two statements, and stPast lies after EndControls, so it must not be
    // reachable through that section.
    writeSandboxFile("Themes/Test/later.vek",
                     "[BeginControls name=Rows]\n[TestBox name=stRow Width=50 Height=10]\n"
                     "[TestBox name=stOther]\n[EndControls]\n[TestBox name=stPast]\n");
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=L]\n[TestBox name=x]\n"
                                    "[EndWindowCreate]",
                                    "L");
    HWND hWnd = window->hWnd;
    // Drops the log entry for x, which took identifier 0 when the window was made.
    takeControlLog();
    // Section, type and name are matched without case, so both calls make the same statement into
    // separate controls under their new names. They take 1 and 2, following x.
    EXPECT_TRUE(vekGUIAddControl(hWnd, "later.vek", "Rows", "TestBox", "stRow", "stRow1"));
    EXPECT_TRUE(vekGUIAddControl(hWnd, "later.vek", "rows", "testbox", "STROW", "stRow2"));
    EXPECT_EQ(idOf(hWnd, "stRow1"), 1);
    EXPECT_EQ(idOf(hWnd, "stRow2"), 2);
    EXPECT_NE(vekObjGetWnd(hWnd, "stRow1"), vekObjGetWnd(hWnd, "stRow2"));
    EXPECT_EQ(window->nNextID, 3);
    EXPECT_EQ(takeControlLog(),
              (std::vector<std::string>{"create stRow1 id 1", "create stRow2 id 2"}));

    // Adds that must fail. Only a missing section gives a message; an unknown type or a name
    // outside the section fails silently.
    struct Case {
        const char* what;
        const char* section;
        const char* type;
        const char* name;
        std::string box;
    } cases[] = {
        {"no such section", "Columns", "TestBox", "stRow",
         "VEK|Could not find BeginControls Section Named: Columns"},
        {"no such type", "Rows", "Slider", "stRow", ""},
        {"past the section's end", "Rows", "TestBox", "stPast", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(vekGUIAddControl(hWnd, "later.vek", c.section, c.type, c.name, "n"));
        std::vector<std::string> boxes = takeMessageBoxes();
        if (c.box.empty()) {
            EXPECT_TRUE(boxes.empty());
        } else {
            EXPECT_EQ(boxes, std::vector<std::string>{c.box});
        }
    }
    // This time the statement is found, but its type has no registry entry, so a message is shown
    // and no identifier is used.
    writeSandboxFile("Themes/Test/later.vek",
                     "[BeginControls name=Rows]\n[Slider name=s]\n[EndControls]\n");
    EXPECT_FALSE(vekGUIAddControl(hWnd, "later.vek", "Rows", "Slider", "s", "t"));
    EXPECT_EQ(takeMessageBoxes(), std::vector<std::string>{"VEK|Could not find Control: Slider"});
    EXPECT_EQ(window->nNextID, 3);
}

// Bare keys become flag bits, LockToRight and AutoSizeY2 in dwFlags and the MENU_ keys in
// dwMenuFlags. Valued keys fill their fields.
TEST_F(Objects, AnObjectReadsTheCommonKeysOfItsStatement) {
    PVEK_WINDOW window = createFrom(
        "[BeginWindowCreate name=K]\n"
        "[TestBox name=stAll x1=5 y1=6 Width=70 Height=20 BitX=3 BitY=4 x2=7 y2=8 x3=50 y3=25 "
        "Activate=Other AlignX=Left AlignY=Top LockToRight AutoSizeY2 MENU_TOP MENU_XCENTER]\n"
        "[EndWindowCreate]",
        "K");
    // Lookup by name ignores case, but ObjName keeps the spelling from the script.
    PVEK_OBJECT object = vekObjGetByName("STALL", window->hWnd);
    ASSERT_TRUE(object);
    EXPECT_STREQ(object->ObjName, "stAll");
    EXPECT_EQ(object->iWidth, 70);
    EXPECT_EQ(object->iHeight, 20);
    EXPECT_EQ(object->iBitX, 3);
    EXPECT_EQ(object->iBitY, 4);
    EXPECT_EQ(object->x2, 7);
    EXPECT_EQ(object->y2, 8);
    EXPECT_EQ(object->x3, 50);
    EXPECT_EQ(object->y3, 25);
    EXPECT_STREQ(object->szActivate, "Other");
    EXPECT_STREQ(object->szAlignX, "Left");
    EXPECT_STREQ(object->szAlignY, "Top");
    EXPECT_EQ(object->dwFlags, (DWORD)(VEK_LOCKTORIGHT | VEK_AUTOSIZEY2));
    EXPECT_EQ(object->dwMenuFlags, (DWORD)(MENU_TOP | MENU_XCENTER));
    EXPECT_TRUE(object->pData) << "the control keeps its own state there";
    RECT rect;
    GetWindowRect(object->hWnd, &rect);
    // Maps the control's screen rectangle into the window's client coordinates, where x1 and y1
    // place it.
    MapWindowPoints(NULL, window->hWnd, (LPPOINT)&rect, 2);
    EXPECT_EQ(rect.left, 5);
    EXPECT_EQ(rect.top, 6);
    EXPECT_EQ(GetWindowLong(object->hWnd, GWL_STYLE) & WS_CHILD, WS_CHILD);
    // The only control made has identifier 0, so identifier 1 finds nothing.
    EXPECT_EQ(vekObjGetByID(0, window->hWnd), object);
    EXPECT_EQ(vekObjGetByID(1, window->hWnd), nullptr);
}

TEST_F(Objects, TheAccessorsReachControlsByName) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=A]\n[TestBox name=stText]\n"
                                    "[EndWindowCreate]",
                                    "A");
    HWND hWnd = window->hWnd;
    // The text is formatted printf-style and the control is found by a name in a different case.
    EXPECT_GT(vekObjSetText(hWnd, "sttext", "%d%s", 42, "abc"), 0);
    char text[64] = "";
    EXPECT_EQ(vekObjGetText(hWnd, "stText", sizeof text, text), 5);
    EXPECT_STREQ(text, "42abc");
    EXPECT_EQ(vekObjGetInt(hWnd, "stText"), 42);
    EXPECT_EQ(vekObjSendMessage(hWnd, "stText", WM_GETTEXTLENGTH, 0, 0), 5);
    // The return value of vekObjShow is not relied on by itself; the next line checks visibility
    // directly.
    EXPECT_TRUE(vekObjShow(hWnd, "stText", SW_HIDE) || !IsWindowVisible(vekObjGetWnd(hWnd, "stText")));
    EXPECT_FALSE(IsWindowVisible(vekObjGetWnd(hWnd, "stText")));

    std::string huge(5000, 'x');
    vekObjSetText(hWnd, "stText", "%s", huge.c_str());
    // A 5000-character text is cut to 3000 characters by the time it reaches the control.
    EXPECT_EQ(vekObjSendMessage(hWnd, "stText", WM_GETTEXTLENGTH, 0, 0), 3000) << "3000 at most";

    // For a name that is not found, every accessor answers 0 or null rather than failing. A NULL
    // parent also finds nothing.
    EXPECT_EQ(vekObjGetText(hWnd, "nothing", sizeof text, text), 0);
    EXPECT_EQ(vekObjGetInt(hWnd, "nothing"), 0);
    EXPECT_EQ(vekObjSetText(hWnd, "nothing", "x"), 0);
    EXPECT_EQ(vekObjSendMessage(hWnd, "nothing", WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(vekObjGetWnd(hWnd, "nothing"), nullptr);
    EXPECT_EQ(vekObjGetByName("stText", NULL), nullptr);
    vekObjSetText(hWnd, "stText", "");
    // An empty text reads as the number 0.
    EXPECT_EQ(vekObjGetInt(hWnd, "stText"), 0);
}

TEST_F(Objects, OnlyTheAdBannerMayBeNamedAd) {
    // A control named ad that is not the ad banner reports a message and asks its window to close.
    // handle is guarded because window creation may already have returned null.
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=AdHost]\n[TestBox name=ad]\n"
                                    "[TestBox name=after]\n[EndWindowCreate]",
                                    "AdHost");
    HWND hWnd = window ? window->hWnd : NULL;
    EXPECT_EQ(takeMessageBoxes(), std::vector<std::string>{
                                      "VEK|Invalid Script Component. Cannot change 'Ad' Type. Will Exit"});
    // Runs pending messages so that the posted close takes effect before the window is checked.
    pump();
    EXPECT_FALSE(IsWindow(hWnd)) << "the window was asked to close";
}

TEST_F(Objects, AControlGoingAwayRemovesItsObject) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=G]\n[TestBox name=a]\n[TestBox name=b]\n"
                                    "[EndWindowCreate]",
                                    "G");
    takeControlLog();
    // Destroying the window directly makes the box's WM_DESTROY remove the object, so only b is
    // left and the log shows one destroy.
    DestroyWindow(vekObjGetWnd(window->hWnd, "a"));
    EXPECT_EQ(vekObjGetByName("a", window->hWnd), nullptr);
    EXPECT_TRUE(vekObjGetByName("b", window->hWnd));
    EXPECT_EQ(takeControlLog(), std::vector<std::string>{"destroy a"});
    PVEK_OBJECT b = vekObjGetByName("b", window->hWnd);
    HWND control = b->hWnd;
    // Deleting the object with TRUE destroys its control as well. A NULL window then makes
    // vekObjDel return FALSE.
    EXPECT_TRUE(vekObjDel(b, window->hWnd, TRUE));
    EXPECT_FALSE(IsWindow(control)) << "removing an object destroys its control";
    EXPECT_EQ(vekObjGetByName("b", window->hWnd), nullptr);
    EXPECT_FALSE(vekObjDel(b, NULL, TRUE)) << "an object without a window";
}

} // namespace
