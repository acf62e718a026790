// Window captions and edit checks, through object accessors the GUI layer lends the core.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include "support/test_window.h"
#include "vekapi.h"
#include "vekhooks.h"

#include <map>
#include <stdarg.h>
#include <stdio.h>
#include <string>

namespace {

// The objects of one window, by name, as the GUI layer would keep them.
std::map<std::string, std::string> gObjects;
// Counts fakeSetText calls, so a test can show that nothing was written.
int gSets = 0;

// Copies at most size-1 characters and returns the number copied: for "abcdef" with size 4,
// snprintf writes "abc" and returns 6, so 3 is returned. A missing name or a size of zero or less
// gives 0.
int fakeGetText(HWND, LPCSTR name, int size, LPSTR buffer) {
    auto object = gObjects.find(name);
    if (object == gObjects.end() || size <= 0)
        return 0;
    int n = snprintf(buffer, size, "%s", object->second.c_str());
    return n < size ? n : size - 1;
}

// Formats into a 3001-byte buffer, so at most 3000 characters are kept, and creates or overwrites
// the named object.
int fakeSetText(HWND, LPCSTR name, LPCSTR format, ...) {
    char text[3001];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gObjects[name] = text;
    gSets++;
    return 1;
}

class WindowText : public ::testing::Test {
protected:
    void SetUp() override {
        gObjects.clear();
        gSets = 0;
        // The table is zeroed, so ppWindows and pfnDestroy stay null and only the two text
        // accessors are lent.
        VEK_GUI_HOOKS hooks = {};
        hooks.pfnObjGetText = fakeGetText;
        hooks.pfnObjSetText = fakeSetText;
        vekHookGUI(&hooks);
        hWnd_ = createTestWindow();
        ASSERT_NE(hWnd_, nullptr);
    }
    void TearDown() override {
        vekHookGUI(NULL);
        DestroyWindow(hWnd_);
    }
    std::string caption() {
        // Room for the 1000-character caption of the cut-off test.
        char text[1100] = "";
        GetWindowText(hWnd_, text, sizeof text);
        return text;
    }

    HWND hWnd_ = NULL;
};

TEST_F(WindowText, TitleSetsTheCaptionAndTheTitleObject) {
    gObjects["Title"] = "";
    // The caption gets the formatted text as it is, while the Title object gets it wrapped as
    // "VEK2 [...]".
    vekWindowTitle(hWnd_, "Title", NULL, "%s - %d", "Log", 5);
    EXPECT_EQ(caption(), "Log - 5");
    EXPECT_EQ(gObjects["Title"], "VEK2 [Log - 5]");
}

TEST_F(WindowText, TitleIsCutAtAThousandCharacters) {
    std::string huge(1500, 'c');
    // 1500 characters are cut to 1000, in the caption and inside the object's brackets alike.
    vekWindowTitle(hWnd_, "Title", NULL, "%s", huge.c_str());
    EXPECT_EQ(caption(), std::string(1000, 'c'));
    EXPECT_EQ(gObjects["Title"], "VEK2 [" + std::string(1000, 'c') + "]");
}

struct EditCase {
    const char* what;
    const char* text;
    BOOL trim;
    BOOL valid;
    const char* after;
};

class ValidateEdit : public WindowText, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ValidateEdit, RejectsBlankTextsAndTrimsOnRequest) {
    // The cases show that trimming drops only leading spaces: a tab after a blank stays, trailing
    // blanks stay, and blank-only text is left untouched because it is invalid.
    gObjects["edNick"] = GetParam().text;
    EXPECT_EQ(vekValidateEdit(hWnd_, "edNick", GetParam().trim), GetParam().valid);
    EXPECT_EQ(gObjects["edNick"], GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(Core, ValidateEdit, ::testing::Values(
    EditCase{"empty", "", FALSE, FALSE, ""},
    EditCase{"empty", "", TRUE, FALSE, ""},
    EditCase{"blanks only", "    ", TRUE, FALSE, "    "},
    EditCase{"word", "abc", FALSE, TRUE, "abc"},
    EditCase{"word", "abc", TRUE, TRUE, "abc"},
    EditCase{"word between blanks", "  abc ", FALSE, TRUE, "  abc "},
    EditCase{"word between blanks", "  abc ", TRUE, TRUE, "abc "},
    EditCase{"blank then tab", " \tx", TRUE, TRUE, "\tx"}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
        // The trim flag is added to the name, so the cases that share a description still get
        // distinct test names.
        return vektest::testName(info.param.what) + (info.param.trim ? "_trimmed" : "_as_typed");
    });

TEST_F(WindowText, EditTextIsReadUpToTwoThousandCharacters) {
    // 2502 characters are stored, and reading stops at 2000: the two blanks plus 1998 letters.
    // After trimming, 1998 remain.
    gObjects["edMsg"] = "  " + std::string(2500, 'z');
    EXPECT_TRUE(vekValidateEdit(hWnd_, "edMsg", TRUE));
    EXPECT_EQ(gObjects["edMsg"], std::string(1998, 'z'));
}

TEST_F(WindowText, AMissingObjectIsNotValid) {
    // fakeGetText returns 0 for an unknown name, so the check fails before anything is written
    // back.
    EXPECT_FALSE(vekValidateEdit(hWnd_, "edNothing", TRUE));
    EXPECT_EQ(gSets, 0);
}

TEST(WindowTextUnhooked, WithoutTheGUILayerOnlyTheCaptionIsSet) {
    // Runs without the fixture, so any hooks left by another test are removed first.
    vekHookGUI(NULL);
    HWND hWnd = createTestWindow();
    vekWindowTitle(hWnd, "Title", NULL, "alone");
    char text[32] = "";
    GetWindowText(hWnd, text, sizeof text);
    EXPECT_STREQ(text, "alone");
    // With no text accessor lent, there is nothing to check, and the result is FALSE.
    EXPECT_FALSE(vekValidateEdit(hWnd, "edNick", TRUE));
    DestroyWindow(hWnd);
}

} // namespace
