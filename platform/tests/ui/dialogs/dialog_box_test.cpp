// Dialog boxes: templates compiled in and made into windows at dialog-unit sizes, WM_INITDIALOG and
// focus, the modal loop with its owner, DefDlgProc's defaults, IsDialogMessage's keyboard, and the
// calls on controls by id. The controls are the layer's own Button, Edit and Static.
#include "support/message_recorder.h"

#include <vektest.h>
#include <win/resources.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using msgtest::kLParam;
using msgtest::kPosted;
using msgtest::kSent;
using msgtest::kWParam;

// Template ids; 999 is not in the table and stands for a missing template.
constexpr WORD kMainDialog = 100, kBrokenDialog = 101, kTolerantDialog = 102;
// Control ids. The label uses 0xFFFF, the usual id for a static nobody addresses.
constexpr int kName = 10, kAge = 11, kRed = 20, kGreen = 21, kBlue = 22, kApply = 30;

// Label and edit for a name and an age, three radio buttons in a group, Apply, OK (default),
// Cancel.
const VEKDLGITEM kMainItems[] = {
    {"Static", "&Name:", 0xFFFF, SS_LEFT | WS_VISIBLE, 0, 4, 4, 30, 8},
    {"Edit", "", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 40, 4, 80, 12},
    {"Edit", "", kAge, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 0, 40, 20, 30, 12},
    {"Button", "&Red", kRed, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 4, 40, 40, 10},
    {"Button", "&Green", kGreen, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 4, 52, 40, 10},
    {"Button", "&Blue", kBlue, BS_AUTORADIOBUTTON | WS_VISIBLE, 0, 4, 64, 40, 10},
    {"Button", "&Apply", kApply, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 0, 10, 80, 40, 14},
    {"Button", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 60, 80, 40, 14},
    {"Button", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 0, 110, 80, 40, 14},
};
// 160 by 100 dialog units with an 8-point font. The test reading the compiled resource expects 9
// items, cx 160 and DS_SETFONT set because a font is named.
const VEKDLG kMain = {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 10, 10, 160, 100,
                      "Profile", "Liberation Sans", 8, kMainItems,
                      sizeof kMainItems / sizeof kMainItems[0], nullptr};
// The first item's class does not exist. kBroken therefore fails, while kTolerant, with
// DS_NOFAILCREATE, is made without that control.
const VEKDLGITEM kBrokenItems[] = {{"NoSuchClass", "", 1, WS_VISIBLE, 0, 0, 0, 10, 10},
                                   {"Button", "OK", IDOK, WS_VISIBLE, 0, 0, 20, 40, 14}};
const VEKDLG kBroken = {WS_POPUP, 0, 0, 0, 60, 40, "Broken", nullptr, 0, kBrokenItems, 2, nullptr};
const VEKDLG kTolerant = {WS_POPUP | DS_NOFAILCREATE, 0, 0, 0, 60, 40, "Tolerant", nullptr, 0,
                          kBrokenItems, 2, nullptr};

const VEKRESOURCE kResources[] = {
    {VEKRES_DIALOG, kMainDialog, &kMain, 0, nullptr},
    {VEKRES_DIALOG, kBrokenDialog, &kBroken, 0, nullptr},
    {VEKRES_DIALOG, kTolerantDialog, &kTolerant, 0, nullptr},
};
// The tests find these templates by id through FindResource and the DialogBox and CreateDialog
// calls.
VEK_RESOURCES(kResources);

// ---- The dialog procedure under test -----------------------------------------------------------

struct Script {
    std::function<void(HWND)> onInit;     // in WM_INITDIALOG
    // IDOK (1) ends with 10 and IDCANCEL (2) with 20, so a test can tell a result made here from a
    // raw id such as the 99 passed to EndDialog in WM_INITDIALOG.
    std::function<bool(HWND, int)> onCommand; // true: EndDialog(id * 10)
    std::function<void(HWND)> onIdle;     // in the owner's WM_ENTERIDLE
    // TRUE lets the dialog put the focus on the control in wParam; FALSE keeps whatever focus
    // onInit set.
    BOOL initAnswer = TRUE;
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    WPARAM initFocus = 0;
    LPARAM initParam = 0;
};
Script* gScript = nullptr;

INT_PTR CALLBACK dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    msgtest::record(dialog, msg, wParam, lParam);
    Script& s = *gScript;
    switch (msg) {
    case WM_INITDIALOG:
        s.initFocus = wParam;
        s.initParam = lParam;
        if (s.onInit) s.onInit(dialog);
        return s.initAnswer;
    case WM_COMMAND:
        // The edits' own notices (focus, changes) are no commands.
        if (HIWORD(wParam) != BN_CLICKED) return FALSE;
        s.commands.emplace_back(wParam, lParam);
        if (!s.onCommand || s.onCommand(dialog, LOWORD(wParam))) EndDialog(dialog, LOWORD(wParam) * 10);
        return TRUE;
    case WM_APP:
        // A dialog procedure's return value only says whether it handled the message; the result
        // the sender gets is DWLP_MSGRESULT, here 4242.
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 4242);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CALLBACK ownerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    msgtest::record(hwnd, msg, wParam, lParam);
    // A modal loop sends WM_ENTERIDLE to the owner when its queue is empty, with the dialog in
    // lParam. That is where the tests act inside a running DialogBox.
    if (msg == WM_ENTERIDLE && gScript && gScript->onIdle) {
        // A copy is called, so the function stays alive even if the callback replaces
        // gScript->onIdle.
        auto idle = gScript->onIdle;
        idle(reinterpret_cast<HWND>(lParam));
        // Gives the modal loop a queued message after the idle call, so it goes round again and
        // handles what onIdle did rather than waiting.
        PostMessage(nullptr, WM_NULL, 0, 0);
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Press then release, sent to whatever has the focus. text is the character the press types; the
// mnemonic cases pass one.
void key(int vk, const char* text = nullptr) {
    HWND focus = GetFocus();
    // ASSERT_TRUE here returns only from key, not from the calling test.
    ASSERT_TRUE(focus) << "no window has the focus";
    VekTestInjectKey(focus, vk, TRUE, text);
    VekTestInjectKey(focus, vk, FALSE, nullptr);
}

class DialogBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASS wc{};
        wc.lpfnWndProc = ownerProc;
        wc.lpszClassName = "DialogTestOwner";
        // From the second test on, registering fails because the class already exists; the window
        // is still made.
        RegisterClass(&wc);
        owner = CreateWindowEx(0, "DialogTestOwner", "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
        gScript = &script;
        // Drains the owner's creation messages and empties the log, so each test's expectations
        // see only its own messages.
        msgtest::pumpMessages();
        msgtest::log().take();
    }
    void TearDown() override {
        // The modeless dialog is owned by owner, so it is destroyed first.
        if (modeless && IsWindow(modeless)) DestroyWindow(modeless);
        DestroyWindow(owner);
        msgtest::pumpMessages();
        gScript = nullptr;
    }
    // A modeless copy of the main dialog, shown and active, for the keyboard cases.
    HWND openModeless() {
        // 7 is only an init parameter; the template comes from this module's resources.
        modeless = CreateDialogParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kMainDialog), owner,
                                     dialogProc, 7);
        EXPECT_TRUE(modeless);
        ShowWindow(modeless, SW_SHOW);
        pump();
        return modeless;
    }
    // A program's loop for a modeless dialog.
    void pump() {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Without IsDialogMessage, Tab, arrows, Enter, Escape and mnemonics would go to the
            // focused control as plain keys.
            if (!modeless || !IsDialogMessage(modeless, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    HWND owner = nullptr;
    HWND modeless = nullptr;
    Script script;
};

TEST_F(DialogBoxTest, ModalDialogInitsFocusesRunsAndReturnsEndDialogsValue) {
    HWND seenDialog = nullptr;
    bool ownerDisabled = false;
    script.onIdle = [&](HWND dialog) {
        seenDialog = dialog;
        ownerDisabled = !IsWindowEnabled(owner);
        key(VK_RETURN); // the focus is in the name field: Enter presses the default button
    };
    INT_PTR result = DialogBoxParam(GetModuleHandle(nullptr), MAKEINTRESOURCE(kMainDialog), owner,
                                    dialogProc, 1234);
    // Enter in the name field presses OK, the default button, so the result is IDOK * 10.
    EXPECT_EQ(result, IDOK * 10);
    EXPECT_EQ(script.initParam, 1234);
    ASSERT_TRUE(seenDialog);
    EXPECT_FALSE(IsWindow(seenDialog)) << "DialogBox destroys its window";
    // The owner is disabled while the box runs and enabled again once DialogBoxParam returns.
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_EQ(script.commands.size(), 1u);
    EXPECT_EQ(script.commands[0].first, MAKEWPARAM(IDOK, BN_CLICKED));
    // Of the three messages watched: WM_SETFONT comes before WM_INITDIALOG, which carries 1234 in
    // lParam, and the owner gets WM_ENTERIDLE with MSGF_DIALOGBOX and the dialog.
    msgtest::expectOnly({WM_INITDIALOG, WM_SETFONT, WM_ENTERIDLE},
                        {{nullptr, WM_SETFONT, kSent},
                         {nullptr, WM_INITDIALOG, kSent | kLParam, 0, 1234},
                         {owner, WM_ENTERIDLE, kSent | kWParam | kLParam, MSGF_DIALOGBOX,
                          reinterpret_cast<LPARAM>(seenDialog)}},
                        "DialogBoxParam");
}

TEST_F(DialogBoxTest, InitDialogGetsTheFirstTabStopAndFocusGoesThere) {
    int focus = 0;
    script.onIdle = [&](HWND dialog) {
        focus = GetDlgCtrlID(GetFocus());
        // wParam of WM_INITDIALOG is the first control with WS_TABSTOP. The label has none, so it
        // is the name field.
        EXPECT_EQ(reinterpret_cast<HWND>(script.initFocus), GetDlgItem(dialog, kName));
        key(VK_ESCAPE);
    };
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kMainDialog), owner, dialogProc, 0),
              IDCANCEL * 10);
    EXPECT_EQ(focus, kName);
    ASSERT_EQ(script.commands.size(), 1u);
    // Escape produces an IDCANCEL command whose lParam is the Cancel button's window, because the
    // template has one.
    EXPECT_NE(script.commands[0].second, 0) << "Escape names the Cancel button in lParam";
}

TEST_F(DialogBoxTest, InitDialogAnsweringFalseKeepsItsOwnFocus) {
    script.initAnswer = FALSE;
    script.onInit = [](HWND dialog) { SetFocus(GetDlgItem(dialog, kAge)); };
    int focus = 0;
    script.onIdle = [&](HWND) {
        focus = GetDlgCtrlID(GetFocus());
        key(VK_ESCAPE);
    };
    DialogBoxParam(nullptr, MAKEINTRESOURCE(kMainDialog), owner, dialogProc, 0);
    EXPECT_EQ(focus, kAge);
}

// EndDialog during WM_INITDIALOG ends the box before its loop idles; its value, 99, is returned
// unchanged.
TEST_F(DialogBoxTest, EndDialogInsideInitDialogNeverShowsTheBox) {
    script.onInit = [](HWND dialog) { EndDialog(dialog, 99); };
    bool idled = false;
    script.onIdle = [&](HWND) { idled = true; };
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kMainDialog), owner, dialogProc, 0), 99);
    EXPECT_FALSE(idled);
}

TEST_F(DialogBoxTest, CloseBecomesCancelAndMissingOrBrokenTemplatesFail) {
    // DefDlgProc turns WM_CLOSE into an IDCANCEL command, so the result is 20.
    script.onIdle = [](HWND dialog) { PostMessage(dialog, WM_CLOSE, 0, 0); };
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kMainDialog), owner, dialogProc, 0),
              IDCANCEL * 10);
    // Both a missing template and a control that cannot be made return -1.
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(999), owner, dialogProc, 0), -1);
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(kBrokenDialog), owner, dialogProc, 0), -1);
    EXPECT_TRUE(IsWindowEnabled(owner)) << "a failed box gives the owner back";
    HWND tolerant = CreateDialogParam(nullptr, MAKEINTRESOURCE(kTolerantDialog), owner, dialogProc, 0);
    ASSERT_TRUE(tolerant) << "DS_NOFAILCREATE skips the control that cannot be made";
    EXPECT_TRUE(GetDlgItem(tolerant, IDOK));
    DestroyWindow(tolerant);
}

TEST_F(DialogBoxTest, ControlsSitAtDialogUnitsOfTheDialogFont) {
    HWND dialog = openModeless();
    LONG base = GetDialogBaseUnits();
    EXPECT_GT(LOWORD(base), 0);
    EXPECT_GT(HIWORD(base), 0);
    RECT units{40, 20, 40 + 30, 20 + 12};
    // MapDialogRect turns the age field's template rectangle (x 40, y 20, 30 by 12 units) into
    // pixels of the dialog's font, which must match where the field really sits.
    ASSERT_TRUE(MapDialogRect(dialog, &units));
    RECT age;
    GetWindowRect(GetDlgItem(dialog, kAge), &age);
    // Converts the two corners from screen to dialog client coordinates.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&age), 2);
    EXPECT_EQ(age.left, units.left);
    EXPECT_EQ(age.top, units.top);
    EXPECT_EQ(age.right, units.right);
    EXPECT_EQ(age.bottom, units.bottom);
    // The whole template, 160 by 100 units, must map to the client area's size.
    RECT whole{0, 0, 160, 100};
    MapDialogRect(dialog, &whole);
    RECT client;
    GetClientRect(dialog, &client);
    EXPECT_EQ(client.right, whole.right);
    EXPECT_EQ(client.bottom, whole.bottom);
    EXPECT_TRUE(SendMessage(dialog, WM_GETFONT, 0, 0));
    EXPECT_FALSE(MapDialogRect(owner, &units)) << "not a dialog";
}

struct KeyCase {
    const char* what;
    std::vector<std::pair<int, const char*>> keys;
    // The -VK_SHIFT entry in keys means press Shift and keep it down for the keys after it.
    int focusId;        // the control that has the focus after
    int commandId;      // the last WM_COMMAND the dialog got (0: none)
};

class DialogKeyTest : public DialogBoxTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(DialogKeyTest, KeysMoveTheFocusAndPressButtons) {
    // Returning false keeps the modeless dialog open, so the focus can still be read after the
    // keys.
    script.onCommand = [](HWND, int) { return false; };
    HWND dialog = openModeless();
    ASSERT_EQ(GetDlgCtrlID(GetFocus()), kName);
    for (const auto& [vk, text] : GetParam().keys) {
        if (vk == -VK_SHIFT) {
            VekTestInjectKey(GetFocus(), VK_SHIFT, TRUE, nullptr);
            continue;
        }
        key(vk, text);
        pump();
    }
    // A negative GetAsyncKeyState means Shift is still down; it is released so it cannot leak into
    // later tests.
    if (GetAsyncKeyState(VK_SHIFT) < 0) VekTestInjectKey(GetFocus(), VK_SHIFT, FALSE, nullptr);
    pump();
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), GetParam().focusId);
    if (GetParam().commandId) {
        ASSERT_FALSE(script.commands.empty());
        EXPECT_EQ(LOWORD(script.commands.back().first), GetParam().commandId);
        EXPECT_EQ(reinterpret_cast<HWND>(script.commands.back().second),
                  GetDlgItem(dialog, GetParam().commandId));
    } else {
        EXPECT_TRUE(script.commands.empty());
    }
}

// Tab stops in order: kName, kAge, kRed, kApply, IDOK, IDCANCEL. Six Tabs therefore come back to
// kName, and Shift+Tab from kName wraps to IDCANCEL. Two Tabs reach Red; three Downs go Green,
// Blue, then wrap to Red inside its group, and each move clicks, so kRed comes last. Three Tabs
// reach Apply. From Red, the label's mnemonic N moves to the control after the label, the name
// field; A clicks Apply and moves the focus there.
INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(
        KeyCase{"tab_goes_to_the_next_stop", {{VK_TAB, nullptr}}, kAge, 0},
        KeyCase{"shift_tab_goes_back_round_the_end", {{-VK_SHIFT, nullptr}, {VK_TAB, nullptr}}, IDCANCEL, 0},
        KeyCase{"tab_goes_round", {{VK_TAB, nullptr}, {VK_TAB, nullptr}, {VK_TAB, nullptr},
                 {VK_TAB, nullptr}, {VK_TAB, nullptr}, {VK_TAB, nullptr}}, kName, 0},
        KeyCase{"arrows_stay_in_the_radio_group_and_choose",
                {{VK_TAB, nullptr}, {VK_TAB, nullptr}, {VK_DOWN, nullptr}, {VK_DOWN, nullptr}, {VK_DOWN, nullptr}},
                kRed, kRed},
        KeyCase{"enter_presses_the_default_button", {{VK_RETURN, nullptr}}, kName, IDOK},
        KeyCase{"enter_on_a_push_button_presses_it",
                {{VK_TAB, nullptr}, {VK_TAB, nullptr}, {VK_TAB, nullptr}, {VK_RETURN, nullptr}},
                kApply, kApply},
        KeyCase{"escape_cancels", {{VK_ESCAPE, nullptr}}, kName, IDCANCEL},
        KeyCase{"label_mnemonic_moves_to_the_next_control", {{VK_TAB, nullptr}, {VK_TAB, nullptr},
                 {'N', "n"}}, kName, 0},
        KeyCase{"button_mnemonic_clicks_it", {{VK_TAB, nullptr}, {VK_TAB, nullptr}, {'A', "a"}}, kApply, kApply}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DialogBoxTest, TabbingIntoAnEditSelectsItsText) {
    HWND dialog = openModeless();
    SetDlgItemText(dialog, kAge, "42");
    // Places the caret inside the text, so the test can see that tabbing in selects all of it.
    SendDlgItemMessage(dialog, kAge, EM_SETSEL, 1, 1);
    key(VK_TAB);
    pump();
    ASSERT_EQ(GetFocus(), GetDlgItem(dialog, kAge));
    DWORD start = 0, end = 0;
    SendDlgItemMessage(dialog, kAge, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                       reinterpret_cast<LPARAM>(&end));
    // "42" is fully selected, 0 to 2, even though the caret was left at 1.
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
}

TEST_F(DialogBoxTest, DefaultButtonMovesWithSetDefId) {
    HWND dialog = openModeless();
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    EXPECT_TRUE(SendMessage(dialog, DM_SETDEFID, kApply, 0));
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(kApply, DC_HASDEFID));
    // The low four bits of a button's style are its kind, so moving the default swaps
    // BS_DEFPUSHBUTTON from OK to Apply.
    EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, IDOK), GWL_STYLE) & 0xF, BS_PUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dialog, kApply), GWL_STYLE) & 0xF, BS_DEFPUSHBUTTON);
    script.onCommand = [](HWND, int) { return false; };
    key(VK_RETURN);
    pump();
    ASSERT_EQ(script.commands.size(), 1u);
    EXPECT_EQ(LOWORD(script.commands[0].first), kApply);
}

TEST_F(DialogBoxTest, MessageResultComesFromDwlpMsgResult) {
    HWND dialog = openModeless();
    EXPECT_EQ(SendMessage(dialog, WM_APP, 0, 0), 4242);
    // DWLP_DLGPROC holds the procedure given to CreateDialogParam.
    EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(dialogProc));
}

TEST_F(DialogBoxTest, FocusComesBackWhenTheDialogIsActivatedAgain) {
    HWND dialog = openModeless();
    key(VK_TAB);
    pump();
    SetActiveWindow(owner);
    pump();
    SetActiveWindow(dialog);
    pump();
    // The dialog remembers that Tab moved the focus to the age field and restores it there on
    // reactivation.
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, kAge));
}

struct IntCase {
    const char* what;
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL translated;
};

class DialogIntTest : public DialogBoxTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(DialogIntTest, GetDlgItemIntReadsOnlyWholeNumbers) {
    HWND dialog = openModeless();
    ASSERT_TRUE(SetDlgItemText(dialog, kAge, GetParam().text));
    // Starts at -1 so the test can see that the call wrote the flag.
    BOOL translated = -1;
    EXPECT_EQ(GetDlgItemInt(dialog, kAge, &translated, GetParam().isSigned), GetParam().value);
    EXPECT_EQ(translated, GetParam().translated);
}

// Only whole numbers in range are read. Blanks before the number are skipped. In signed mode -5
// comes back as the UINT with the same bits. 4294967296 (2^32) unsigned and 2147483648 (2^31)
// signed are too big. -2147483648 fits and reads as 0x80000000. Any failure returns 0 with
// translated FALSE.
INSTANTIATE_TEST_SUITE_P(
    Numbers, DialogIntTest,
    ::testing::Values(IntCase{"plain", "42", FALSE, 42, TRUE},
                      IntCase{"leading_blanks", "  7", FALSE, 7, TRUE},
                      IntCase{"negative_signed", "-5", TRUE, static_cast<UINT>(-5), TRUE},
                      IntCase{"negative_unsigned", "-5", FALSE, 0, FALSE},
                      IntCase{"trailing_letters", "12x", FALSE, 0, FALSE},
                      IntCase{"empty", "", FALSE, 0, FALSE},
                      IntCase{"too_big_unsigned", "4294967296", FALSE, 0, FALSE},
                      IntCase{"largest_unsigned", "4294967295", FALSE, 4294967295u, TRUE},
                      IntCase{"too_big_signed", "2147483648", TRUE, 0, FALSE},
                      IntCase{"smallest_signed", "-2147483648", TRUE, 0x80000000u, TRUE}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(DialogBoxTest, ItemCallsReachControlsById) {
    HWND dialog = openModeless();
    // Signed, so the bits of -12 are written as "-12", three characters.
    ASSERT_TRUE(SetDlgItemInt(dialog, kAge, static_cast<UINT>(-12), TRUE));
    char text[16];
    EXPECT_EQ(GetDlgItemText(dialog, kAge, text, sizeof text), 3u);
    EXPECT_STREQ(text, "-12");
    SetDlgItemInt(dialog, kAge, 4000000000u, FALSE);
    GetDlgItemText(dialog, kAge, text, sizeof text);
    EXPECT_STREQ(text, "4000000000");
    EXPECT_TRUE(CheckDlgButton(dialog, kGreen, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kGreen), static_cast<UINT>(BST_CHECKED));
    // Checks kBlue and clears every other button from kRed to kBlue, including the kGreen checked
    // above.
    CheckRadioButton(dialog, kRed, kBlue, kBlue);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kGreen), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kBlue), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(SendDlgItemMessage(dialog, kBlue, BM_GETCHECK, 0, 0), BST_CHECKED);
    SetLastError(0);
    EXPECT_EQ(GetDlgItem(dialog, 4711), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
    EXPECT_FALSE(SetDlgItemText(dialog, 4711, "x"));
    // For an unknown id the text buffer is emptied and 0 is returned.
    EXPECT_EQ(GetDlgItemText(dialog, 4711, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
}

// Templates from elsewhere come in the extended layout too (DLGTEMPLATEEX).
std::vector<uint8_t> extendedTemplate() {
    // Builds a DLGTEMPLATEEX in little-endian words: the header with its font, then one item that
    // starts on a four-byte boundary.
    std::vector<uint8_t> b;
    auto word = [&](uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); };
    auto dword = [&](uint32_t v) { word(v & 0xFFFF); word(v >> 16); };
    auto text = [&](const char* s) { for (; *s; ++s) word(static_cast<unsigned char>(*s)); word(0); };
    // Version 1 followed by 0xFFFF marks the extended layout.
    word(1);
    word(0xFFFF);
    dword(0);                       // help id
    dword(0);                       // extended style
    dword(WS_POPUP | DS_SETFONT);   // style
    word(1);                        // one item
    // x, y, cx and cy in dialog units.
    for (int v : {0, 0, 100, 50}) word(static_cast<uint16_t>(v));
    word(0);                        // menu
    // No class: the default dialog class.
    word(0);                        // class
    text("Extended");
    // These font fields are present because DS_SETFONT is in the style.
    word(9);                        // point size
    word(FW_BOLD);
    b.push_back(0);                 // italic
    b.push_back(1);                 // character set
    text("Liberation Sans");
    while (b.size() % 4) b.push_back(0);
    dword(0);                       // help id
    dword(0);                       // extended style
    dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP);
    for (int v : {5, 5, 40, 14}) word(static_cast<uint16_t>(v));
    // In the extended item the id is a full DWORD.
    dword(IDOK);
    word(0xFFFF);
    word(0x0080);                   // the predefined button class, by atom
    text("OK");
    // No creation data follows the item.
    word(0);
    return b;
}

TEST_F(DialogBoxTest, ExtendedTemplatesAndPredefinedClassAtoms) {
    std::vector<uint8_t> bytes = extendedTemplate();
    HWND dialog = CreateDialogIndirectParam(nullptr, reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()),
                                            owner, dialogProc, 0);
    ASSERT_TRUE(dialog);
    char title[32], cls[32];
    GetWindowText(dialog, title, sizeof title);
    EXPECT_STREQ(title, "Extended");
    HWND ok = GetDlgItem(dialog, IDOK);
    ASSERT_TRUE(ok);
    GetClassName(ok, cls, sizeof cls);
    // The class atom in the template resolves to the Button class.
    EXPECT_STRCASEEQ(cls, "Button");
    DestroyWindow(dialog);
}

TEST_F(DialogBoxTest, ResourceTemplatesCanBeLoadedAndShownIndirectly) {
    HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(kMainDialog), RT_DIALOG);
    ASSERT_TRUE(found);
    auto* tmpl = static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(nullptr, found)));
    ASSERT_TRUE(tmpl);
    // The compiled template holds the table's 9 items and 160 units width, with DS_SETFONT added
    // for the named font.
    EXPECT_EQ(tmpl->cdit, 9);
    EXPECT_EQ(tmpl->cx, 160);
    EXPECT_TRUE(tmpl->style & DS_SETFONT);
    script.onIdle = [](HWND) { key(VK_ESCAPE); };
    // Escape in the indirectly shown box gives IDCANCEL * 10, as with the id-based call.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, tmpl, owner, dialogProc, 0), IDCANCEL * 10);
}

} // namespace
