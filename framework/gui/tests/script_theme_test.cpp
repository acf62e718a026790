// Finding scripts: the current theme first, then the "Default" theme, then the name as given; the
// theme setting with its fall-back; the report and the status line of a script that can't be
// opened; and the life of scripts in the process-wide list.
#include "support/script_sandbox.h"

#include <gtest/gtest.h>

#include <string.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test runs with Blue as the theme. SetUp creates only Themes/Blue, and setting the theme
// accepts it because the folder exists.
class ThemeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(sandboxBase() + "/Themes/Blue");
        // The second argument picks what comes back: TRUE gives the theme name, FALSE the full
        // theme directory. With a name, the call also sets the theme.
        ASSERT_STREQ(vekGUIWD("Blue", TRUE), "Blue");
        takeMessageBoxes();
    }
    void TearDown() override {
        // Default is set before Blue's folder is removed, so the next test starts without a theme
        // pointing at a deleted folder.
        vekGUIWD("Default", FALSE);
        removeSandboxPath("Themes/Blue");
        takeMessageBoxes();
    }

    // The expected path is built with forward slashes, matching what vekGUIGetValidDir writes into
    // its buffer.
    std::string themePath(const char* theme, const char* file) {
        return sandboxBase() + "/Themes/" + theme + "/" + file;
    }

    // The command word of the script's first line, as found by the lookup.
    std::string firstCommand(const char* name) {
        PVEK_SCRIPT script = vekScriptParse(name);
        // The result is "" when the parse failed, gave no lines, or the first line has no command
        // word, so the comparison never reads a null pointer.
        std::string command =
            script && script->count && script->lines[0]->command ? script->lines[0]->command : "";
        vekScriptFree(script);
        return command;
    }
};

TEST_F(ThemeFiles, TheThemeDirectoryAndNameAreReported) {
    EXPECT_EQ(std::string(vekGUIWD(NULL, FALSE)), sandboxBase() + "/Themes/Blue");
    EXPECT_STREQ(vekGUIWD(NULL, TRUE), "Blue");
    // SetUp created only Themes/Blue, so setting the theme is what made its Region folder.
    EXPECT_TRUE(fs::is_directory(sandboxBase() + "/Themes/Blue/Region"));
    // Handing back the very string the function returned still keeps Blue.
    EXPECT_STREQ(vekGUIWD(vekGUIWD(NULL, TRUE), TRUE), "Blue") << "its own name handed back";
    EXPECT_TRUE(takeMessageBoxes().empty());
}

TEST_F(ThemeFiles, AnExistingRegionFolderIsFine) {
    EXPECT_STREQ(vekGUIWD("Blue", TRUE), "Blue");
    EXPECT_TRUE(takeMessageBoxes().empty());
}

TEST_F(ThemeFiles, AThemeWithoutAFolderFallsBackToDefault) {
    struct Case {
        const char* name;
    } cases[] = {{"Missing"}, {""}, {".."}, {"Blue/../.."}, {"..\\Themes\\Blue"}};
    // Each name is refused: a missing folder, the empty name, or a path leaving Themes. The box
    // names the theme and the Region path it could not open. Only that prefix is compared, because
    // the text goes on past it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting to Blue first gives each case a valid starting theme. The single box counted
        // afterwards shows that this reset raises none.
        vekGUIWD("Blue", FALSE);
        EXPECT_STREQ(vekGUIWD(c.name, TRUE), "Default");
        std::string expected =
            std::string("VEK2 Error|Theme '") + c.name +
            "' not valid. Changing to 'Default'\n\nCould not open Directory: " + sandboxBase() +
            "/Themes/" + c.name + "/Region";
        std::vector<std::string> boxes = takeMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].substr(0, expected.size()), expected);
    }
    // No refused name made a Region folder outside a theme folder.
    EXPECT_FALSE(fs::exists(sandboxBase() + "/Themes/Region"));
    EXPECT_FALSE(fs::exists(sandboxBase() + "/Region"));
}

TEST_F(ThemeFiles, LookupPrefersTheCurrentThemeThenDefault) {
    writeSandboxFile("Themes/Blue/both.vek", "[FromBlue]");
    writeSandboxFile("Themes/Default/both.vek", "[FromDefault]");
    writeSandboxFile("Themes/Default/only.vek", "[OnlyDefault]");
    writeSandboxFile("plain.vek", "[FromBase]");

    struct Case {
        const char* name;
        bool found;
        std::string path;
        const char* command;
    } cases[] = {
        {"both.vek", true, themePath("Blue", "both.vek"), "FromBlue"},
        {"only.vek", true, themePath("Default", "only.vek"), "OnlyDefault"},
        {"plain.vek", false, "plain.vek", "FromBase"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The buffer is MAX_PATH because vekGUIGetValidDir overwrites it in place with the full
        // theme path when it finds one.
        char name[MAX_PATH];
        strcpy(name, c.name);
        // Only a copy in Blue or in Default counts as found. plain.vek gives FALSE and keeps its
        // name, yet it still parses, because the sandbox root is the current directory.
        EXPECT_EQ(vekGUIGetValidDir(name), c.found ? TRUE : FALSE);
        EXPECT_EQ(std::string(name), c.path);
        EXPECT_EQ(firstCommand(c.name), c.command);
    }
    // Looking files up leaves the theme setting unchanged.
    EXPECT_STREQ(vekGUIWD(NULL, TRUE), "Blue") << "the theme is left as it was";
}

TEST_F(ThemeFiles, LookupIgnoresCaseAndBackslashes) {
    writeSandboxFile("Themes/Blue/Sounds/Welcome.wav", "RIFF");
    char name[MAX_PATH] = "sounds\\welcome.WAV";
    ASSERT_TRUE(vekGUIGetValidDir(name));
    // The file is found despite its case and the backslash. The result keeps the spelling that was
    // asked for after the theme folder, not the file's own case.
    EXPECT_EQ(std::string(name), themePath("Blue", "sounds\\welcome.WAV"));
}

TEST_F(ThemeFiles, AFolderIsNotAFile) {
    fs::create_directories(sandboxBase() + "/Themes/Blue/dir.vek");
    writeSandboxFile("Themes/Default/dir.vek", "[FromDefault]");
    // A folder named dir.vek in Blue is passed over, and the file in Default is used.
    EXPECT_EQ(firstCommand("dir.vek"), "FromDefault");
}

TEST_F(ThemeFiles, ANameTooLongForAThemePathIsUsedAsGiven) {
    // This name cannot fit a theme path, so the parser opens it as given. That fails, giving one
    // VEK_SCRIPT_NOFILE line and one box. The 40 compared characters cover "VEK2 Error|VEKSCRIPT:
    // Could not load " and three n's.
    std::string name(MAX_PATH + 20, 'n');
    PVEK_SCRIPT script = vekScriptParse(name.c_str());
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(std::string(script->name), name);
    ASSERT_EQ(script->count, 1);
    EXPECT_EQ(script->lines[0]->status, VEK_SCRIPT_NOFILE);
    vekScriptFree(script);
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].substr(0, 40), "VEK2 Error|VEKSCRIPT: Could not load nnn");
}

TEST_F(ThemeFiles, AMissingScriptIsReportedAndGivesOneStatusLine) {
    // A missing script still gives a script, holding one VEK_SCRIPT_NOFILE line with no command
    // word and no keys. Get and FindCommand find nothing in it.
    PVEK_SCRIPT script = vekScriptParse("Absent.vek");
    ASSERT_NE(script, nullptr);
    EXPECT_STREQ(script->name, "Absent.vek");
    ASSERT_EQ(script->count, 1);
    PVEK_SCRIPT_LINE line = script->lines[0];
    EXPECT_EQ(line->status, VEK_SCRIPT_NOFILE);
    EXPECT_EQ(line->command, nullptr);
    EXPECT_EQ(line->keyCount, 0);
    EXPECT_EQ(vekScriptGet(script, "Name", 0, NULL), nullptr);
    EXPECT_EQ(vekScriptFindCommand(script, "Window", "Name", "Main"), -1);
    vekScriptFree(script);

    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // Only the start of the box up to the first line feed is checked.
    std::string expected = "VEK2 Error|VEKSCRIPT: Could not load Absent.vek\n";
    EXPECT_EQ(boxes[0].substr(0, expected.size()), expected);
}

TEST(ScriptList, ScriptsLiveFromParseToFreeOrCleanup) {
    writeSandboxFile("life.vek", "[A x=1]");
    PVEK_SCRIPT kept = vekScriptParse("life.vek");
    PVEK_SCRIPT freed = vekScriptParse("life.vek");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(freed, nullptr);
    EXPECT_NE(kept, freed);
    // vekScriptFree returns NULL, also when given NULL, so a caller can clear its pointer in the
    // same statement. Freeing one script leaves the other readable.
    EXPECT_EQ(vekScriptFree(freed), nullptr);
    EXPECT_EQ(vekScriptFree(NULL), nullptr);
    EXPECT_STREQ(vekScriptGet(kept, "x", 0, NULL), "1");

    // Cleanup frees what is still held; afterwards nothing parses until the list is made again.
    vekScriptCleanup();
    // After cleanup, parsing gives NULL until vekScriptInit runs again. The test must end with the
    // list made again, because later tests in the program parse scripts and the sandbox's TearDown
    // calls cleanup.
    EXPECT_EQ(vekScriptParse("life.vek"), nullptr);
    ASSERT_TRUE(vekScriptInit());
    ASSERT_TRUE(vekScriptInit()) << "a second init keeps the list";
    PVEK_SCRIPT again = vekScriptParse("life.vek");
    ASSERT_NE(again, nullptr);
    EXPECT_STREQ(vekScriptGet(again, "x", 0, NULL), "1");
    vekScriptFree(again);
}

} // namespace
