// Reading and changing parsed scripts: first-match lookups, theme defaults, numbers, colours,
// command search and in-place changes.
#include "script_defaults.h"
#include "support/script_sandbox.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <string.h>

#include <string>

namespace {

// Theme defaults as a test theme would give them.
LPSTR testDefaults(LPCSTR name) {
    // The arrays are static so the returned pointers stay valid after the call returns. Only these
    // three names get an answer; any other name gives NULL, which lets the tests check an unknown
    // default name.
    static char font[] = "Arial";
    static char colour[] = "00FF00";
    static char size[] = "14";
    if (strcmp(name, "DefFont") == 0) return font;
    if (strcmp(name, "DefColour") == 0) return colour;
    if (strcmp(name, "DefSize") == 0) return size;
    return NULL;
}

class ScriptQuery : public ::testing::Test {
protected:
    void SetUp() override {
        writeSandboxFile("query.vek", "[Window Name=Main Width=200 Width=300 Bare Color=FF0000]\n"
                                      "[ ]\n"
                                      "[Object Name=edNick Type=Edit Text=' 42 ' Color=0000ff]\n"
                                      "[object NAME=hvOK type=Hover Text=OK]\n"
                                      "[Object Name=stLabel Type=Static Text]\n"
                                      "[Object Name=hvOK Type=Second]\n");
        script_ = vekScriptParse("query.vek");
        ASSERT_NE(script_, nullptr);
        // A count of 6 shows that the empty statement also gave a line, so each statement index
        // here equals its line index.
        ASSERT_EQ(script_->count, 6);
    }
    void TearDown() override {
        // The defaults provider is cleared so that one installed by a test does not answer in the
        // next test.
        vekScriptSetDefaults(NULL);
        vekScriptFree(script_);
    }

    // Here def is the name handed to the theme defaults provider, not a fallback value: "DefFont"
    // comes back as "Arial" only once testDefaults is installed.
    const char* get(const char* key, int line, const char* def = NULL) {
        return vekScriptGet(script_, key, line, def);
    }

    PVEK_SCRIPT script_ = NULL;
};

TEST_F(ScriptQuery, GetFindsTheFirstKeyWithoutRegardToCase) {
    EXPECT_STREQ(get("Width", 0), "200");
    EXPECT_STREQ(get("WIDTH", 0), "200");
    EXPECT_STREQ(get("name", 3), "hvOK");
    EXPECT_STREQ(get("Text", 2), " 42 ") << "values keep their blanks";
    EXPECT_EQ(get("Bare", 0), nullptr);
    EXPECT_EQ(get("Missing", 0), nullptr);
}

TEST_F(ScriptQuery, GetOnALineWithoutCommandOrOutsideTheScriptIsNull) {
    // The blank statement "[ ]" gives a line with status VEK_SCRIPT_NOCMD, and lookups treat it as
    // holding no keys.
    EXPECT_EQ(script_->lines[1]->status, VEK_SCRIPT_NOCMD);
    EXPECT_EQ(get("Name", 1), nullptr);
    // Index 6 equals the count, so it is already past the last line.
    EXPECT_EQ(get("Name", 6), nullptr);
    EXPECT_EQ(get("Name", -1), nullptr);
    EXPECT_EQ(vekScriptGet(NULL, "Name", 0, NULL), nullptr);
}

TEST_F(ScriptQuery, TheThemeDefaultAnswersOnlyForAnAbsentKey) {
    // With no provider installed, a default name gives NULL instead of falling through to some
    // value.
    EXPECT_EQ(get("Font", 0, "DefFont"), nullptr) << "no theme defaults yet";
    vekScriptSetDefaults(testDefaults);
    EXPECT_STREQ(get("Font", 0, "DefFont"), "Arial");
    EXPECT_EQ(get("Font", 0, "NoSuchDefault"), nullptr);
    EXPECT_EQ(get("Font", 0, NULL), nullptr);
    // A key that is present but bare blocks the default: the lookup stops at the first match, so
    // the result is NULL, not "Arial".
    EXPECT_EQ(get("Bare", 0, "DefFont"), nullptr) << "a key present without a value";
    EXPECT_STREQ(get("Name", 0, "DefFont"), "Main");
    EXPECT_EQ(get("Font", 1, "DefFont"), nullptr) << "a line without a command word";
    // The number and colour readers resolve a default name the same way: "14" reads as 14.
    // "00FF00" keeps its green byte in the middle, so it gives 0x00FF00.
    EXPECT_EQ(vekScriptGetInt(script_, "Size", 0, "DefSize", -1), 14);
    EXPECT_EQ(vekScriptGetColor(script_, "Fore", 0, "DefColour", 7), 0x00FF00u);
}

TEST_F(ScriptQuery, NumbersTakeBlanksASignAndTheLeadingDigits) {
    struct Case {
        const char* value;
        int number;
    } cases[] = {
        {"12", 12},
        {"  -7x", -7},
        {"+3", 3},
        {"abc", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"\t9", 9},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        vekScriptChange(script_, "Width", 0, c.value);
        EXPECT_EQ(vekScriptGetInt(script_, "Width", 0, NULL, -1), c.number) << c.value;
    }
    EXPECT_EQ(vekScriptGetInt(script_, "Text", 2, NULL, -1), 42);
    EXPECT_EQ(vekScriptGetInt(script_, "Missing", 0, NULL, -1), -1);
    // A missing or bare key gives the fallback -1, while a present value with no digits reads as
    // 0.
    EXPECT_EQ(vekScriptGetInt(script_, "Bare", 0, NULL, -1), -1);
}

TEST_F(ScriptQuery, ColoursAreSixHexDigitsRedGreenBlue) {
    // The first hex pair lands in the lowest byte: "FF0000" gives 0x0000FF, which is 255, and
    // "0000ff" gives 0xFF0000. Lower-case digits are accepted.
    EXPECT_EQ(vekScriptGetColor(script_, "Color", 0, NULL, 7), 255u);
    EXPECT_EQ(vekScriptGetColor(script_, "color", 2, NULL, 7), 0xFF0000u);
    vekScriptChange(script_, "Color", 0, "FFF");
    // A value that is present but has only three digits reads as 0, not as the fallback 7. Only
    // missing or bare keys give the fallback.
    EXPECT_EQ(vekScriptGetColor(script_, "Color", 0, NULL, 7), 0u);
    EXPECT_EQ(vekScriptGetColor(script_, "Missing", 0, NULL, 7), 7u);
    EXPECT_EQ(vekScriptGetColor(script_, "Bare", 0, NULL, 7), 7u);
}

TEST_F(ScriptQuery, FindCommandGivesTheFirstMatchingLine) {
    struct Case {
        const char* command;
        const char* key;
        const char* value;
        int line;
    } cases[] = {
        {"Object", "Name", "edNick", 2}, {"OBJECT", "name", "HVOK", 3},
        {"Object", "Type", "Second", 5}, {"Window", "Name", "Main", 0},
        {"Object", "Name", "Main", -1},  {"Object", "Text", "OK", 3},
        {"Object", "Text", "", -1},      {"Nothing", "Name", "Main", -1},
        {"Window", "Width", "300", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vekScriptFindCommand(script_, c.command, c.key, c.value), c.line)
            << c.command << " " << c.key << "=" << c.value;
    EXPECT_EQ(vekScriptFindCommand(NULL, "Window", "Name", "Main"), -1);
}

TEST_F(ScriptQuery, FindCommandInAScriptWithoutStatements) {
    writeSandboxFile("empty.vek", "# nothing here\n");
    PVEK_SCRIPT empty = vekScriptParse("empty.vek");
    ASSERT_NE(empty, nullptr);
    // A file holding only a comment parses to a script with no lines, unlike a missing file, which
    // gives one status line.
    EXPECT_EQ(empty->count, 0);
    EXPECT_EQ(vekScriptFindCommand(empty, "Window", "Name", "Main"), -1);
    vekScriptFree(empty);
}

TEST_F(ScriptQuery, ChangeReplacesEveryOccurrenceInThatLineOnly) {
    EXPECT_EQ(vekScriptChange(script_, "width", 0, "640"), 0);
    EXPECT_STREQ(script_->lines[0]->values[1], "640");
    EXPECT_STREQ(script_->lines[0]->values[2], "640");
    EXPECT_STREQ(get("Name", 0), "Main");
    EXPECT_STREQ(get("Text", 3), "OK");

    // Setting a bare key gives it a value, and passing NULL makes it bare again, so Get then
    // returns NULL.
    vekScriptChange(script_, "Bare", 0, "now set");
    EXPECT_STREQ(get("Bare", 0), "now set");
    vekScriptChange(script_, "Bare", 0, NULL);
    EXPECT_EQ(get("Bare", 0), nullptr);

    // An unknown key is not added. A line without a command word and a line past the end still
    // return 0.
    vekScriptChange(script_, "Absent", 0, "x");
    EXPECT_EQ(script_->lines[0]->keyCount, 5) << "no key is added";
    EXPECT_EQ(vekScriptChange(script_, "Name", 1, "x"), 0);
    EXPECT_EQ(script_->lines[1]->keyCount, 0);
    EXPECT_EQ(vekScriptChange(script_, "Name", 9, "x"), 0);
}

TEST_F(ScriptQuery, TheChangedValueIsTheScriptsOwnCopy) {
    // The script keeps its own copy of the new value, so the caller may reuse or free its buffer
    // afterwards.
    char value[] = "first";
    vekScriptChange(script_, "Name", 0, value);
    strcpy(value, "other");
    EXPECT_STREQ(get("Name", 0), "first");
}

} // namespace
