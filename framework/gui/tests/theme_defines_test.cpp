// Theme defines: numbering from 1000 with and without ID, the current theme winning over the
// default theme, lookups by name and identifier, theme defaults, and plug-ins named by defines
// (told 109 when loaded, 110 when unloaded and 113 when a Notify define of theirs is clicked),
// including plug-ins that can't be loaded.
#include "support/gui_fixture.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

class ThemeDefines : public GuiTest {
protected:
    // Loads the theme again from a theme folder made for the test.
    void reloadWith(const char* theme, const std::string& defines) {
        // The old theme is freed before the current theme is switched, so the load below takes its
        // defines from the new folder only.
        vekThemeFree();
        fs::create_directories(sandboxBase() + "/Themes/" + theme);
        writeSandboxFile(std::string("Themes/") + theme + "/defines.vek", defines);
        vekGUIWD(theme, FALSE);
        // Boxes raised before the load are discarded, so a test reads only those the load itself
        // shows.
        takeMessageBoxes();
        vekThemeLoad();
    }
    void TearDown() override {
        // The theme is set back to Test so later tests see the usual defines.
        vekGUIWD("Test", FALSE);
        GuiTest::TearDown();
    }
};

TEST_F(ThemeDefines, DefinesAreNumberedFromAThousandUnlessTheyGiveAnID) {
    reloadWith("Numbers", "[Define Name=A]\n[Define Name=a Text=again]\n[Define Name=B]\n"
                          "[Define Name=C ID=42]\n[Define Name=D]\n[Define Text=nameless]\n");
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"A", 1000}, {"B", 1002}, {"C", 42}, {"D", 1004}, {"Def_BoxColor", 1005}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PTHEME_DEFINE define = vekThemeGetDefine(c.name);
        ASSERT_TRUE(define);
        EXPECT_EQ(define->wID, c.id);
        // The lookup by ID must return the very record found by name.
        EXPECT_EQ(vekThemeGetDefineByID((WORD)c.id), define);
    }
    EXPECT_EQ(vekThemeGetDefine("A")->szText, nullptr) << "the repeated name added nothing";
    EXPECT_EQ(vekThemeGetDefineByID(1001), nullptr) << "but used up its number";
    EXPECT_EQ(vekThemeGetDefineByID(1003), nullptr) << "a given ID uses up a number too";
    // Neither the repeated name nor the nameless define raises a box.
    EXPECT_TRUE(takeMessageBoxes().empty());
}

TEST_F(ThemeDefines, TheCurrentThemeWinsOverTheDefaultTheme) {
    EXPECT_STREQ(vekThemeGetDefault("Def_BoxColor"), "DDE6F0");
    // A name that only the default theme defines still resolves, and the lookup ignores case.
    EXPECT_STREQ(vekThemeGetDefault("def_onlydefault"), "from the default theme");
    EXPECT_EQ(vekThemeGetDefault("Nothing"), nullptr);
}

TEST_F(ThemeDefines, ADefineKeepsEveryKeyOfItsStatement) {
    PTHEME_DEFINE away = vekThemeGetDefine("st_away");
    ASSERT_TRUE(away);
    EXPECT_STREQ(away->szName, "ST_AWAY");
    EXPECT_STREQ(away->szCommand, "ST_AWAY") << "without Command the name";
    EXPECT_STREQ(away->szText, "Away from keyboard");
    EXPECT_EQ(away->iIcon, 7);
    EXPECT_EQ(away->wID, 504);
    // The colour comes back as a COLORREF with red, green and blue in that order, and an unset
    // second colour is 0.
    EXPECT_EQ(away->clr1, RGB(0xE0, 0xC0, 0x20));
    EXPECT_EQ(away->clr2, 0u);
    EXPECT_EQ(away->szPlug, nullptr);
    EXPECT_EQ(vekThemeGetDefineByID(499), vekThemeGetDefine("ST_ONLINE"));
}

TEST_F(ThemeDefines, ScriptDefaultsComeFromTheTheme) {
    writeSandboxFile("Themes/Test/q.vek", "[Box Color=123456]\n[Box]\n");
    PVEK_SCRIPT script = vekScriptParse("q.vek");
    EXPECT_STREQ(vekScriptGet(script, "Color", 0, "Def_BoxColor"), "123456");
    EXPECT_STREQ(vekScriptGet(script, "Color", 1, "Def_BoxColor"), "DDE6F0");
    vekScriptFree(script);
}

TEST_F(ThemeDefines, APlugInIsBoundAndToldWhenItIsLoadedAndUnloaded) {
    PTHEME_DEFINE plug = vekThemeGetDefine("PI_TEST");
    ASSERT_TRUE(plug);
    EXPECT_TRUE(plug->hModule);
    EXPECT_TRUE(plug->pfnF1 && plug->pfnF2 && plug->pfnF3 && plug->pfnF4);
    EXPECT_EQ(plug->pfnF5, nullptr) << "a missing F5 is left out quietly";
    EXPECT_STREQ(plug->szSound, "ding.wav");
    PTHEME_DEFINE notify = vekThemeGetDefine("TEST_NOTIFY");
    ASSERT_TRUE(notify);
    // The Notify define records the plug-in define that owns it.
    EXPECT_EQ(notify->pOwner, plug);

    vekThemeFree();
    // Freeing and loading again sends 110 and then 109. The log lists free, load and cleanup in
    // turn.
    vekThemeLoad();
    // Kept loaded here so its notes can be read after the framework lets it go.
    HMODULE held = LoadLibrary("vektestplug.dll");
    vekGUICleanup();
    EXPECT_EQ(takePluginLog(), (std::vector<std::string>{"notify 110 PI_TEST", "notify 109 PI_TEST",
                                                         "notify 110 PI_TEST"}));
    FreeLibrary(held);
    // The cleanup shut the framework down, so it is started again before the test ends.
    ASSERT_TRUE(vekGUIInit());
}

TEST_F(ThemeDefines, ClickingAnObjectThatNamesANotifyDefineTellsItsPlugIn) {
    PVEK_WINDOW window = createFrom("[BeginWindowCreate name=N]\n[TestBox name=hvLobby "
                                    "Activate=TEST_NOTIFY]\n[EndWindowCreate]",
                                    "N");
    ASSERT_TRUE(window);
    // Notes left by earlier loads are dropped, so only the click is logged.
    takePluginLog();
    // The button going up counts as the click. Because the object's Activate names TEST_NOTIFY,
    // the owning plug-in is told 113 with that define's name.
    SendMessage(vekObjGetWnd(window->hWnd, "hvLobby"), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(takePluginLog(), std::vector<std::string>{"notify 113 TEST_NOTIFY"});
}

TEST_F(ThemeDefines, PlugInsThatCantBeLoadedAreToldAndTheThemeCarriesOn) {
    writeSandboxFile("Themes/Broken/NoDll.vek", "[PluginInfo name=P_NODLL]");
    writeSandboxFile("Themes/Broken/BadDll.vek", "[PluginInfo name=P_BADDLL DLL=vekabsent.dll]");
    writeSandboxFile("Themes/Broken/NoF1.vek",
                     "[PluginInfo name=P_NOF1 DLL=vektestplug.dll F1=Nothing F4=TestPlug_Notify]");
    reloadWith("Broken", "[Define Name=P_NOSCRIPT Plug=Missing.vek]\n"
                         "[Define Name=P_NODLL Plug=NoDll.vek]\n"
                         "[Define Name=P_BADDLL Plug=BadDll.vek]\n"
                         "[Define Name=P_NOF1 Plug=NoF1.vek]\n"
                         "[Define Name=AFTER Text=still]\n");
    std::vector<std::string> boxes = takeMessageBoxes();
    // Missing.vek and the absent DLL each give two boxes and the missing F1 one, while the script
    // without a DLL key gives none.
    std::vector<std::string> expected = {
        "VEK2 Error|VEKSCRIPT: Could not load Missing.vek",
        "VEK2 Error|Plugin Error: Could not load script (Missing.vek)",
        "VEK2 Error|Can't link to DLL! (vekabsent.dll)",
        "VEK2 Error|Plugin Error: Could not load DLL (vekabsent.dll)\n\nThis file may be corrupt or "
        "missing. Re-Install VEK",
        "VEK2 Error|Plugin Error: Could not GetProcAddress(Nothing)",
    };
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); i++)
        EXPECT_EQ(boxes[i].substr(0, expected[i].size()), expected[i]);
    // Without a DLL key no module is loaded, and no box is shown.
    EXPECT_EQ(vekThemeGetDefine("P_NODLL")->hModule, nullptr);
    EXPECT_EQ(vekThemeGetDefine("P_NOF1")->pfnF4, nullptr) << "an F1 that is missing stops the binding";
    // A define after all four broken plug-ins still loads.
    EXPECT_STREQ(vekThemeGetDefault("AFTER"), "still");
}

TEST_F(ThemeDefines, AThemeScriptNoThemeHasIsReported) {
    // games.vek is removed from the default theme, and the Test theme has none either.
    fs::remove(sandboxBase() + "/Themes/Default/games.vek");
    vekThemeFree();
    takeMessageBoxes();
    vekThemeLoad();
    std::vector<std::string> boxes = takeMessageBoxes();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "Error|Can't open Theme script file!"), 2)
        << "once for each theme it was looked for in";
    EXPECT_TRUE(vekThemeGetDefine("ST_ONLINE")) << "the other scripts still load";
}

} // namespace
