// Common dialogs through their policy: what each call asks (recorded), and how answers come back
// in OPENFILENAME, CHOOSEFONT, CHOOSECOLOR and the folder item list, with the checks the file
// dialogs make (missing files, replacing a file) shown as the message boxes Windows shows, and the
// modeless Find and Replace boxes, whose answers are the presses the user makes.
#include <commdlg.h>
#include <shlobj.h>
#include <vektest.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets a new temporary folder with a Music subfolder, song.mp3 and list.m3u. Dialogs and
// message boxes are recorded and answered by the test instead of being shown.
class CommonDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = temp_.path().string();
        ASSERT_FALSE(folder.empty());
        // The file cases depend on this layout: song.mp3 exists (for OFN_OVERWRITEPROMPT),
        // gone.mp3 and nowhere/ do not (for OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST).
        fs::create_directory(folder + "/Music");
        std::ofstream(folder + "/song.mp3") << "x";
        std::ofstream(folder + "/list.m3u") << "x";
        // From here on, each common dialog takes its answer from VekTestCommonDialogAnswer, and
        // its request can be read back with VekTestCommonDialogCount and VekTestCommonDialogGet.
        VekTestCommonDialogRecord();
        // Message boxes are recorded too. The argument is their answer;
        // AnsweringNoToReplaceCancelsTheSave records again with IDNO.
        VekTestMessageBoxRecord(0);
    }
    // Both policies are undone so that the next test, including the one driven by the environment,
    // starts from nothing.
    void TearDown() override {
        VekTestCommonDialogStop();
        VekTestSetMessageBoxPolicy(nullptr, nullptr, nullptr);
    }
    // Builds a request that writes into the fixture's file and title buffers. file is emptied each
    // time, so a previous answer never becomes the next start name.
    OPENFILENAME ofn(DWORD flags) {
        OPENFILENAME o{};
        o.lStructSize = sizeof o;
        // Description and pattern pairs, each ending in a zero; the literal's own zero closes the
        // list. nFilterIndex is 1-based, so 2 picks "Play lists" *.m3u, which the recorded request
        // shows as filter=*.m3u.
        o.lpstrFilter = "Songs\0*.mp3;*.wav\0Play lists\0*.m3u\0All files\0*.*\0";
        o.nFilterIndex = 2;
        o.lpstrFile = file;
        o.nMaxFile = sizeof file;
        o.lpstrFileTitle = title;
        o.nMaxFileTitle = sizeof title;
        o.lpstrInitialDir = folder.c_str();
        o.Flags = flags;
        file[0] = '\0';
        return o;
    }
    std::string lastBoxText() {
        char text[512] = "";
        // Index Count() - 1 is the latest box. The test expects at least one to have been
        // recorded.
        VekTestMessageBoxGet(VekTestMessageBoxCount() - 1, nullptr, 0, text, sizeof text, nullptr);
        return text;
    }
    // Declared before folder, so the temporary folder exists when SetUp reads its path.
    vektest::TempFolder temp_{"vek-commdlg"};
    std::string folder;
    char file[512];
    char title[64];
};

TEST_F(CommonDialogTest, OpenRecordsTheRequestAndReturnsThePathWithItsOffsets) {
    VekTestCommonDialogAnswer((folder + "/song.mp3").c_str());
    OPENFILENAME o = ofn(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER);
    // Written after ofn(), which empties file; it appears in the request as file=start.m3u.
    strcpy(file, "start.m3u");
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(std::string(file), folder + "/song.mp3");
    // The name starts after the folder and its '/'. For a folder "/tmp/a" (6 characters) that is
    // 7. nFileExtension points past the dot, at "mp3".
    EXPECT_EQ(o.nFileOffset, folder.size() + 1);
    EXPECT_STREQ(file + o.nFileExtension, "mp3");
    EXPECT_STREQ(title, "song.mp3");
    // Code that splits at the last slash finds the name.
    EXPECT_STREQ(strrchr(file, '/') + 1, "song.mp3");
    ASSERT_EQ(VekTestCommonDialogCount(), 1);
    UINT kind = 0;
    char caption[64], start[512];
    VekTestCommonDialogGet(0, &kind, caption, sizeof caption, start, sizeof start);
    EXPECT_EQ(kind, static_cast<UINT>(VEKTEST_DLG_OPEN));
    EXPECT_STREQ(caption, "Open");
    // ext= is empty because lpstrDefExt is null.
    EXPECT_EQ(std::string(start), "folder=" + folder + ";file=start.m3u;filter=*.m3u;ext=");
}

struct FileCase {
    const char* what;
    bool save;
    DWORD flags;
    const char* defaultExtension;
    const char* answer; // relative to the test folder
    bool accepted;
    const char* result; // relative to the test folder
    // nullptr means no box may appear. An empty string matches any box, since every text starts
    // with "".
    const char* box;    // the start of the message box shown, if any
};

class FileDialogCaseTest : public CommonDialogTest,
                           public ::testing::WithParamInterface<FileCase> {};

TEST_P(FileDialogCaseTest, AnswersAreCheckedLikeTypedNames) {
    const FileCase& c = GetParam();
    VekTestCommonDialogAnswer(c.answer);
    OPENFILENAME o = ofn(c.flags);
    o.lpstrDefExt = c.defaultExtension;
    BOOL ok = c.save ? GetSaveFileName(&o) : GetOpenFileName(&o);
    EXPECT_EQ(ok != FALSE, c.accepted);
    // A refusal or a cancel is not an error, so the extended error stays 0 in every case.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    if (c.accepted) {
        EXPECT_EQ(std::string(file), folder + "/" + c.result);
    }
    if (c.box) {
        ASSERT_EQ(VekTestMessageBoxCount(), 1);
        // rfind(prefix, 0) returns 0 only when the text starts with the prefix.
        EXPECT_EQ(lastBoxText().rfind(c.box, 0), 0u) << lastBoxText();
    } else {
        EXPECT_EQ(VekTestMessageBoxCount(), 0);
    }
}

// Notable cases: an answer with no folder resolves against lpstrInitialDir. lpstrDefExt is added
// only when the name has no extension, and only its first three letters are used: "jpeg" gives
// photo.jpe. OFN_OVERWRITEPROMPT asks before accepting song.mp3, and the fixture's answer 0 still
// lets the save go on. The answer "cancel" cancels.
INSTANTIATE_TEST_SUITE_P(
    Files, FileDialogCaseTest,
    ::testing::Values(
        FileCase{"relative_answer_is_in_the_initial_folder", false, OFN_FILEMUSTEXIST, nullptr,
                 "song.mp3", true, "song.mp3", nullptr},
        FileCase{"missing_file_is_refused", false, OFN_FILEMUSTEXIST, nullptr, "gone.mp3", false,
                 nullptr, "gone.mp3\nFile not found."},
        FileCase{"missing_file_is_fine_without_the_flag", false, 0, nullptr, "gone.mp3", true,
                 "gone.mp3", nullptr},
        FileCase{"missing_folder_is_refused", true, OFN_PATHMUSTEXIST, nullptr, "nowhere/a.txt",
                 false, nullptr, ""},
        FileCase{"default_extension_is_added", true, 0, "m3u", "mix", true, "mix.m3u", nullptr},
        FileCase{"default_extension_is_cut_to_three", true, 0, "jpeg", "photo", true, "photo.jpe",
                 nullptr},
        FileCase{"given_extension_is_kept", true, 0, "m3u", "mix.txt", true, "mix.txt", nullptr},
        FileCase{"replacing_asks_first", true, OFN_OVERWRITEPROMPT, nullptr, "song.mp3", true,
                 "song.mp3", ""},
        FileCase{"cancel", false, 0, nullptr, "cancel", false, nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(CommonDialogTest, AnsweringNoToReplaceCancelsTheSave) {
    // Overrides the fixture's answer, so the replace question gets No and GetSaveFileName returns
    // FALSE.
    VekTestMessageBoxRecord(IDNO);
    VekTestCommonDialogAnswer("song.mp3");
    OPENFILENAME o = ofn(OFN_OVERWRITEPROMPT);
    o.lpstrTitle = "Save play list";
    EXPECT_FALSE(GetSaveFileName(&o));
    EXPECT_EQ(lastBoxText(), folder + "/song.mp3 already exists.\nDo you want to replace it?");
    char caption[64];
    VekTestMessageBoxGet(0, caption, sizeof caption, nullptr, 0, nullptr);
    // The box's caption is the dialog's lpstrTitle.
    EXPECT_STREQ(caption, "Save play list");
}

TEST_F(CommonDialogTest, MultiSelectGivesTheFolderThenEachName) {
    VekTestCommonDialogAnswer("song.mp3|list.m3u");
    OPENFILENAME o = ofn(OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST);
    ASSERT_TRUE(GetOpenFileName(&o));
    // With OFN_EXPLORER the buffer holds the folder, a zero, each name with its zero, and one more
    // zero. The length 20 is 1 + 8 + 1 + 8 + 1 + 1. It is given explicitly because the literal has
    // embedded zeros.
    std::string expected = folder + std::string("\0song.mp3\0list.m3u\0\0", 20);
    EXPECT_EQ(std::string(file, expected.size()), expected);
    EXPECT_EQ(o.nFileOffset, folder.size() + 1);
    // nFileOffset points at the first name, not at the folder.
    EXPECT_STREQ(file + o.nFileOffset, "song.mp3");

    VekTestCommonDialogAnswer(("song.mp3|" + folder + "/Music/other.mp3").c_str());
    o = ofn(OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    // Names from two folders in one answer are refused with FNERR_INVALIDFILENAME.
    EXPECT_FALSE(GetOpenFileName(&o)) << "one dialog shows one folder";
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_INVALIDFILENAME));

    VekTestCommonDialogAnswer("song.mp3|list.m3u");
    o = ofn(OFN_EXPLORER);
    ASSERT_TRUE(GetOpenFileName(&o));
    // Without OFN_ALLOWMULTISELECT only the first name of the answer is used.
    EXPECT_EQ(std::string(file), folder + "/song.mp3") << "one file without OFN_ALLOWMULTISELECT";
}

TEST_F(CommonDialogTest, ExtensionOffsetsFollowTheName) {
    VekTestCommonDialogAnswer("README");
    OPENFILENAME o = ofn(0);
    ASSERT_TRUE(GetOpenFileName(&o));
    // For "README" (no dot), nFileExtension points at the terminating zero. For "odd." (a dot at
    // the end), it is 0.
    EXPECT_EQ(o.nFileExtension, strlen(file)) << "no extension: the terminating zero";
    VekTestCommonDialogAnswer("odd.");
    o = ofn(0);
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(o.nFileExtension, 0);
    VekTestCommonDialogAnswer("song.MP3");
    o = ofn(0);
    o.lpstrDefExt = "wav";
    ASSERT_TRUE(GetOpenFileName(&o));
    // .MP3 differs from lpstrDefExt "wav", so OFN_EXTENSIONDIFFERENT is set on return.
    EXPECT_TRUE(o.Flags & OFN_EXTENSIONDIFFERENT);
}

TEST_F(CommonDialogTest, BadStructuresAndSmallBuffersFailWithTheirErrors) {
    OPENFILENAME o = ofn(0);
    // A wrong size is reported as CDERR_STRUCTSIZE before any dialog is asked for, so nothing is
    // recorded.
    o.lStructSize = 12;
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(VekTestCommonDialogCount(), 0) << "no dialog for a bad structure";

    VekTestCommonDialogAnswer("song.mp3");
    o = ofn(0);
    o.nMaxFile = 10;
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed;
    // On FNERR_BUFFERTOOSMALL the first two bytes of lpstrFile hold the size needed. For a folder
    // "/tmp/a" that is 6 + 9 + 1 = 16, counting the zero.
    memcpy(&needed, file, sizeof needed);
    EXPECT_EQ(needed, folder.size() + strlen("/song.mp3") + 1);

    o = ofn(0);
    // The one queued answer was used by the previous call; with none left the call behaves as a
    // cancel.
    EXPECT_FALSE(GetOpenFileName(&o)) << "no answer left: the user cancels";
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogTest, FileTitleIsTheNamePart) {
    char name[16];
    EXPECT_EQ(GetFileTitle("themes\\Default\\skin.txt", name, sizeof name), 0);
    EXPECT_STREQ(name, "skin.txt");
    // When the buffer is too small, the needed size is returned instead: "long-name.txt" is 13
    // characters plus the zero, 14. The previous call shows that backslashes separate too.
    EXPECT_EQ(GetFileTitle("a/long-name.txt", name, 4), 14);
    EXPECT_EQ(GetFileTitle("", name, sizeof name), -1);
}

TEST_F(CommonDialogTest, ChooseFontFillsTheLogFontAndEffects) {
    LOGFONT font{};
    font.lfHeight = -13;
    strcpy(font.lfFaceName, "Liberation Sans");
    font.lfCharSet = 2;
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT;
    cf.rgbColors = RGB(0, 0, 255);
    // The answer reads face, size in points, effects, then a #RRGGBB colour.
    VekTestCommonDialogAnswer("Liberation Serif,12,bold,italic,underline,#FF0000");
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif");
    // The test expects 12 points to become 16 pixels, and the start height of -13 pixels to be
    // recorded as 9.8 points. iPointSize is in tenths, so 120.
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_TRUE(font.lfItalic);
    EXPECT_TRUE(font.lfUnderline);
    EXPECT_EQ(font.lfCharSet, 2) << "what the dialog does not choose stays";
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
    EXPECT_EQ(cf.nFontType, SCREEN_FONTTYPE | BOLD_FONTTYPE | ITALIC_FONTTYPE);
    char start[128];
    VekTestCommonDialogGet(0, nullptr, nullptr, 0, start, sizeof start);
    EXPECT_STREQ(start, "Liberation Sans,9.8,#0000FF");

    // Without CF_INITTOLOGFONTSTRUCT and CF_EFFECTS, only the face, size and style of the answer
    // are applied.
    cf.Flags = CF_SCREENFONTS;
    VekTestCommonDialogAnswer("Liberation Mono,8.5,underline,#00FF00");
    ASSERT_TRUE(ChooseFont(&cf));
    EXPECT_EQ(cf.iPointSize, 85);
    // Italic is a style, not an effect, so it follows the new answer even without CF_EFFECTS.
    EXPECT_FALSE(font.lfItalic);
    EXPECT_TRUE(font.lfUnderline) << "without CF_EFFECTS the old underline stays";
    EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0)) << "and so does the colour";
}

TEST_F(CommonDialogTest, ChooseFontLimitsAndErrors) {
    LOGFONT font{};
    CHOOSEFONT cf{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_LIMITSIZE;
    cf.nSizeMin = 8;
    cf.nSizeMax = 10;
    VekTestCommonDialogAnswer("Liberation Sans,12");
    EXPECT_FALSE(ChooseFont(&cf));
    // A size outside nSizeMin..nSizeMax gets a message box and the call returns FALSE.
    EXPECT_EQ(lastBoxText(), "Size must be between 8 and 10 points.");
    cf.nSizeMax = 4;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
    cf.lpLogFont = nullptr;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
    // lpLogFont is still null and nSizeMax still below nSizeMin here, yet CDERR_STRUCTSIZE is
    // reported: the size check comes before the others.
    cf.lStructSize = 8;
    EXPECT_FALSE(ChooseFont(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(CommonDialogTest, ChooseColorStartsFromRgbInit) {
    COLORREF custom[16] = {};
    CHOOSECOLOR cc{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(1, 2, 3);
    // CC_RGBINIT makes rgbResult the starting colour, recorded as #010203.
    cc.Flags = CC_RGBINIT;
    VekTestCommonDialogAnswer("#102030");
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0x10, 0x20, 0x30));
    char start[16];
    VekTestCommonDialogGet(0, nullptr, nullptr, 0, start, sizeof start);
    EXPECT_STREQ(start, "#010203");
    // Five hex digits are not a colour, so the call returns FALSE as if cancelled.
    VekTestCommonDialogAnswer("#12345");
    EXPECT_FALSE(ChooseColor(&cc)) << "a malformed answer cancels";
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST_F(CommonDialogTest, BrowseForFolderGivesAnItemListWithThePath) {
    char name[MAX_PATH];
    BROWSEINFO info{};
    info.pszDisplayName = name;
    info.lpszTitle = "Where are your songs?";
    // The trailing slash in the answer is dropped from the path. pszDisplayName gets the last
    // part, "Music".
    VekTestCommonDialogAnswer((folder + "/Music/").c_str());
    LPITEMIDLIST list = SHBrowseForFolder(&info);
    ASSERT_TRUE(list);
    char path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(list, path));
    EXPECT_EQ(std::string(path), folder + "/Music");
    EXPECT_STREQ(name, "Music");
    // The item list is allocated for the caller and freed with CoTaskMemFree.
    CoTaskMemFree(list);
    char caption[64];
    VekTestCommonDialogGet(0, nullptr, caption, sizeof caption, nullptr, 0);
    EXPECT_STREQ(caption, "Where are your songs?");
    // The only answer was used above, so this call cancels and returns null.
    EXPECT_EQ(SHBrowseForFolder(&info), nullptr) << "cancelled";
    BYTE garbage[8] = {8, 0, 'x', 'y', 'z', 'w', 0, 0};
    EXPECT_FALSE(SHGetPathFromIDList(reinterpret_cast<LPCITEMIDLIST>(garbage), path));
}

TEST_F(CommonDialogTest, AutomaticPolicyFromTheEnvironment) {
    // Leaves the recorded policy, so VEK2_COMMDLG chooses the policy instead. VEK2_COMMDLG_OPEN
    // gives the Open answer; with VEK2_COMMDLG_COLOR unset, the colour dialog has no answer.
    VekTestCommonDialogStop();
    setenv("VEK2_COMMDLG", "auto", 1);
    setenv("VEK2_COMMDLG_OPEN", (folder + "/list.m3u").c_str(), 1);
    unsetenv("VEK2_COMMDLG_COLOR");
    OPENFILENAME o = ofn(OFN_FILEMUSTEXIST);
    o.lpstrTitle = "Load play list";
    testing::internal::CaptureStderr();
    BOOL opened = GetOpenFileName(&o);
    COLORREF custom[16];
    // Positional fields: lStructSize, hwndOwner, hInstance, rgbResult, lpCustColors, Flags,
    // lCustData, lpfnHook, lpTemplateName.
    CHOOSECOLOR cc{sizeof(CHOOSECOLOR), nullptr, nullptr, 0, custom, 0, 0, nullptr, nullptr};
    BOOL colored = ChooseColor(&cc);
    std::string err = testing::internal::GetCapturedStderr();
    // The variables are cleared before the expectations, so a failing check cannot leave them set
    // for later tests.
    unsetenv("VEK2_COMMDLG");
    unsetenv("VEK2_COMMDLG_OPEN");
    EXPECT_TRUE(opened);
    EXPECT_EQ(std::string(file), folder + "/list.m3u");
    EXPECT_FALSE(colored) << "no answer given: cancelled";
    // Each dialog writes one line: the kind, then its title. The colour dialog, given no title,
    // uses "Color".
    EXPECT_EQ(err, "CommonDialog: Open: Load play list\nCommonDialog: Color: Color\n");
}

// ---- Find and Replace --------------------------------------------------------------------------

struct FindHeard {
    // Flags and both texts are copied as each message arrives, because the box reuses the same
    // buffers for every press.
    DWORD flags;
    std::string what;
    std::string with;
};
std::vector<FindHeard> gFindHeard;

LRESULT CALLBACK findOwnerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The find message has no fixed number. RegisterWindowMessage gives the same id for the same
    // string, so it is looked up here and compared.
    if (msg == RegisterWindowMessage(FINDMSGSTRING)) {
        auto* fr = reinterpret_cast<FINDREPLACE*>(lParam);
        gFindHeard.push_back(
            {fr->Flags, fr->lpstrFindWhat, fr->lpstrReplaceWith ? fr->lpstrReplaceWith : ""});
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Adds an owner window for the modeless boxes and a FINDREPLACE that starts with "start",
// searching down, in the fixture's own buffers.
class FindReplaceTest : public CommonDialogTest {
protected:
    void SetUp() override {
        CommonDialogTest::SetUp();
        gFindHeard.clear();
        WNDCLASS wc{};
        wc.lpfnWndProc = findOwnerProc;
        wc.lpszClassName = "FindOwner";
        // The result is ignored: from the second test on, the class already exists and registering
        // fails, but CreateWindowEx still finds it.
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "FindOwner", "editor", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_TRUE(owner);
        strcpy(what, "start");
        strcpy(with, "");
        fr.lStructSize = sizeof fr;
        fr.hwndOwner = owner;
        fr.Flags = FR_DOWN;
        fr.lpstrFindWhat = what;
        // The lengths are the buffers' sizes, 80 characters each.
        fr.wFindWhatLen = sizeof what;
        fr.lpstrReplaceWith = with;
        fr.wReplaceWithLen = sizeof with;
    }
    void TearDown() override {
        DestroyWindow(owner);
        CommonDialogTest::TearDown();
    }
    // The owner's loop, until the box has closed.
    void runUntilClosed(HWND box) {
        MSG msg;
        // Ends when the box is destroyed or the queue runs dry. IsDialogMessage gives the modeless
        // box its keys, as an owner's loop must.
        while (IsWindow(box) && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessage(box, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    HWND owner = nullptr;
    FINDREPLACE fr{};
    char what[80];
    char with[80];
};

TEST_F(FindReplaceTest, FindPressesReachTheOwnerAsTheRegisteredMessage) {
    // Answers are separated by '|'. "next:" presses Find Next with a text and options, and "close"
    // closes the box, which reaches the owner as a third message.
    VekTestCommonDialogAnswer("next:needle,case|next:Needle,up,word|close");
    HWND box = FindText(&fr);
    ASSERT_TRUE(box);
    // The presses happen only while the owner's loop runs, never inside FindText.
    EXPECT_TRUE(gFindHeard.empty()) << "nothing is pressed before the owner's loop runs";
    runUntilClosed(box);
    EXPECT_FALSE(IsWindow(box));
    ASSERT_EQ(gFindHeard.size(), 3u);
    // "case" adds FR_MATCHCASE to the start flag FR_DOWN. In the second press "up" drops FR_DOWN,
    // "word" adds FR_WHOLEWORD, and match case is not carried over.
    EXPECT_EQ(gFindHeard[0].flags, static_cast<DWORD>(FR_FINDNEXT | FR_DOWN | FR_MATCHCASE));
    EXPECT_EQ(gFindHeard[0].what, "needle");
    EXPECT_EQ(gFindHeard[1].flags, static_cast<DWORD>(FR_FINDNEXT | FR_WHOLEWORD));
    EXPECT_EQ(gFindHeard[1].what, "Needle");
    EXPECT_EQ(gFindHeard[2].flags & FR_DIALOGTERM, static_cast<DWORD>(FR_DIALOGTERM));
    UINT kind = 0;
    char title[32], start[128];
    ASSERT_TRUE(VekTestCommonDialogGet(0, &kind, title, sizeof title, start, sizeof start));
    EXPECT_EQ(kind, static_cast<UINT>(VEKTEST_DLG_FIND));
    EXPECT_STREQ(title, "Find");
    EXPECT_STREQ(start, "find=start;down");
}

TEST_F(FindReplaceTest, ReplaceReportsBothTextsAndItsThreeButtons) {
    VekTestCommonDialogAnswer("next:cat|replace:cat>dog|all:cat>dog,case");
    HWND box = ReplaceText(&fr);
    ASSERT_TRUE(box);
    MSG msg;
    // The loop stops after three messages instead of waiting for a close, because this answer
    // never closes the box.
    while (gFindHeard.size() < 3 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    ASSERT_EQ(gFindHeard.size(), 3u);
    // Only the button bits are compared; the option bits vary.
    EXPECT_EQ(gFindHeard[0].flags & (FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL),
              static_cast<DWORD>(FR_FINDNEXT));
    EXPECT_EQ(gFindHeard[1].flags & (FR_FINDNEXT | FR_REPLACE | FR_REPLACEALL),
              static_cast<DWORD>(FR_REPLACE));
    // "cat>dog" is the find text and the replacement.
    EXPECT_EQ(gFindHeard[1].with, "dog");
    EXPECT_EQ(gFindHeard[2].flags, static_cast<DWORD>(FR_REPLACEALL | FR_DOWN | FR_MATCHCASE));
    EXPECT_TRUE(IsWindow(box)) << "the box stays until it is closed";
    DestroyWindow(box);
}

TEST_F(FindReplaceTest, WithNoAnswerTheBoxClosesAtOnce) {
    HWND box = FindText(&fr);
    ASSERT_TRUE(box);
    runUntilClosed(box);
    ASSERT_EQ(gFindHeard.size(), 1u);
    EXPECT_EQ(gFindHeard[0].flags & FR_DIALOGTERM, static_cast<DWORD>(FR_DIALOGTERM));
    // Closing leaves lpstrFindWhat at "start": only presses copy text back.
    EXPECT_EQ(gFindHeard[0].what, "start") << "closing copies nothing back";
}

TEST_F(FindReplaceTest, TheBoxIsMadeOfRealControlsAtTheUsualIds) {
    VekTestCommonDialogAnswer("next:x");
    fr.Flags = FR_DOWN | FR_HIDEWHOLEWORD | FR_NOMATCHCASE;
    HWND box = FindText(&fr);
    ASSERT_TRUE(box);
    char text[80], cls[32];
    // The find text edit shows the starting text "start". The other ids are checked with the
    // meanings given in each message below.
    GetDlgItemText(box, 0x0480, text, sizeof text);
    EXPECT_STREQ(text, "start");
    GetClassName(GetDlgItem(box, 0x0480), cls, sizeof cls);
    EXPECT_STRCASEEQ(cls, "Edit");
    EXPECT_EQ(IsDlgButtonChecked(box, 0x0421), static_cast<UINT>(BST_CHECKED)) << "Down";
    // FR_HIDEWHOLEWORD hides that check box; FR_NOMATCHCASE only disables its check box.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(box, 0x0410))) << "whole word hidden";
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(box, 0x0411))) << "match case disabled";
    DestroyWindow(box);
}

TEST_F(FindReplaceTest, BadRecordsFailWithTheirErrors) {
    struct Case {
        const char* what;
        std::function<void(FINDREPLACE&)> spoil;
        DWORD error;
    };
    const Case cases[] = {
        {"wrong size", [](FINDREPLACE& f) { f.lStructSize = 12; }, CDERR_STRUCTSIZE},
        {"no owner", [](FINDREPLACE& f) { f.hwndOwner = nullptr; }, CDERR_DIALOGFAILURE},
        {"no buffer", [](FINDREPLACE& f) { f.wFindWhatLen = 0; }, FRERR_BUFFERLENGTHZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case copies the good record and spoils one field, so each error has exactly one
        // cause.
        FINDREPLACE bad = fr;
        c.spoil(bad);
        EXPECT_EQ(FindText(&bad), nullptr);
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    FINDREPLACE noWith = fr;
    noWith.lpstrReplaceWith = nullptr;
    // ReplaceText also needs a replacement buffer and reports its absence as
    // FRERR_BUFFERLENGTHZERO.
    EXPECT_EQ(ReplaceText(&noWith), nullptr);
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FRERR_BUFFERLENGTHZERO));
    EXPECT_EQ(FindText(nullptr), nullptr);
    // None of the failed calls got as far as asking for a box.
    EXPECT_EQ(VekTestCommonDialogCount(), 0) << "no box was asked for";
}

} // namespace
