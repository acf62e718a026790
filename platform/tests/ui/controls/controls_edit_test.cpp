// The EDIT class: notifications in Windows' order, selection, typing and editing keys, limits,
// styles (password, read-only, number, case), multi-line lines and scrolling, clipboard and undo,
// margins, the blinking caret, and Enter and Escape in a dialog.
#include "support/control_fixture.h"

#include <win/clipboard.h>

#include <cstring>
#include <functional>

namespace {

using ctltest::ControlTest;
using ctltest::pump;
using ctltest::textOf;
using ctltest::typeKey;
using ctltest::typeText;

class EditTest : public ControlTest {
protected:
    // Makes an edit with a client edge and control id 100. The default height of 24 fits one line.
    // Multi-line cases pass a taller h.
    HWND edit(DWORD style, const char* text = "", int h = 24) {
        return make("Edit", style, text, 100, 10, 10, 200, h, WS_EX_CLIENTEDGE);
    }
};

// One row per notification case. act acts on a fresh field, and codes lists the WM_COMMAND
// notifications the parent must then have seen, in order.
struct NotifyCase {
    const char* what;
    DWORD style;
    std::function<void(HWND)> act;
    std::vector<WORD> codes;
};

TEST_F(EditTest, ChangesNotifyTheParentInWindowsOrder) {
    const NotifyCase cases[] = {
        {"typing a character", 0,
         [](HWND e) {
             SetFocus(e);
             // Drains EN_SETFOCUS, so only the typing's notifications are compared.
             msgtest::log().take();
             typeKey(e, 'A', "a");
         },
         {EN_UPDATE, EN_CHANGE}},
        {"WM_SETTEXT on a single-line field", 0,
         [](HWND e) { SetWindowText(e, "hello"); }, {EN_UPDATE, EN_CHANGE}},
        {"WM_SETTEXT on a multi-line field", ES_MULTILINE,
         [](HWND e) { SetWindowText(e, "hello"); }, {}},
        {"EM_REPLACESEL", 0,
         [](HWND e) { SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x")); },
         {EN_UPDATE, EN_CHANGE}},
        {"typing past EM_LIMITTEXT", 0,
         [](HWND e) {
             // The limit of 2 is already reached by "ab" with the caret at its end. So c is
             // refused, and the only notification is EN_MAXTEXT, with no EN_UPDATE or EN_CHANGE.
             SendMessage(e, EM_LIMITTEXT, 2, 0);
             SetWindowText(e, "ab");
             SendMessage(e, EM_SETSEL, 2, 2);
             SetFocus(e);
             msgtest::log().take();
             typeKey(e, 'C', "c");
         },
         {EN_MAXTEXT}},
        {"focus arriving and leaving", 0,
         [](HWND e) {
             SetFocus(e);
             // Taking the focus away to no window makes the field send EN_KILLFOCUS right after
             // EN_SETFOCUS.
             SetFocus(nullptr);
         },
         {EN_SETFOCUS, EN_KILLFOCUS}},
        {"typing into a read-only field", ES_READONLY,
         [](HWND e) {
             SetFocus(e);
             msgtest::log().take();
             typeKey(e, 'A', "a");
         },
         {}},
        {"a letter in an ES_NUMBER field", ES_NUMBER,
         [](HWND e) {
             SetFocus(e);
             msgtest::log().take();
             typeKey(e, 'A', "a");
         },
         {}},
        {"backspace in an empty field", 0,
         [](HWND e) {
             SetFocus(e);
             msgtest::log().take();
             typeKey(e, VK_BACK, "\b");
         },
         {}},
    };
    // Each case gets a fresh field. The pump delivers what the act posted, and the log is drained
    // after the destruction, so one case's messages never reach the next case's comparison.
    for (const NotifyCase& c : cases) {
        HWND e = edit(c.style);
        c.act(e);
        pump();
        EXPECT_EQ(ctltest::commandCodes(), c.codes) << c.what;
        DestroyWindow(e);
        pump();
        msgtest::log().take();
    }
}

TEST_F(EditTest, NotificationsNameTheFieldAndItsId) {
    HWND e = edit(0);
    SetWindowText(e, "abc");
    // The parent must have seen exactly these WM_COMMANDs, each built from the parent, the field
    // and the code, so the id and the window handle are checked as well as the code.
    expectParent({WM_COMMAND},
                 {ctltest::command(parent_, e, EN_UPDATE), ctltest::command(parent_, e, EN_CHANGE)},
                 "WM_SETTEXT");
}

TEST_F(EditTest, SelectionFollowsEmSetSel) {
    struct Case {
        const char* what;
        int start, end;
        DWORD wantStart, wantEnd;
    };
    // The text has 10 characters. Before each case the caret is reset to 3, so "minus one start"
    // keeps that caret and expects 3,3. A reversed 6,2 comes back as 2,6, and 99 is cut to the
    // end, 10.
    const Case cases[] = {
        {"a range", 1, 4, 1, 4},
        {"zero to minus one selects all", 0, -1, 0, 10},
        {"a reversed range comes back in order", 6, 2, 2, 6},
        {"past the end stops at the end", 3, 99, 3, 10},
        {"minus one start keeps only the caret", -1, 0, 3, 3},
    };
    HWND e = edit(0, "0123456789");
    for (const Case& c : cases) {
        SendMessage(e, EM_SETSEL, 3, 3);
        SendMessage(e, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        // 99 is filled in first, so a value EM_GETSEL leaves unwritten shows up as a failure.
        DWORD start = 99, end = 99;
        LRESULT packed = SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                     reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, c.wantStart) << c.what;
        EXPECT_EQ(end, c.wantEnd) << c.what;
        // The packed result holds the start in the low word and the end in the high word.
        EXPECT_EQ(packed, MAKELRESULT(c.wantStart, c.wantEnd)) << c.what;
    }
}

// One row per editing case: the style and initial text of a fresh field, the actions, and the text
// expected afterwards.
struct EditCase {
    const char* what;
    DWORD style;
    const char* initial;
    std::function<void(HWND)> act;
    const char* expected;
};

TEST_F(EditTest, KeysAndMessagesEditTheText) {
    // Home and End, traced: "bc", End then d gives "bcd", Home then a gives "abcd". Backspace
    // after "a\r\nb" at position 3 removes both characters of the line break, leaving "ab".
    const EditCase cases[] = {
        {"typed letters go in at the caret", 0, "ad",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 1, 1);
             typeText(e, "bc");
         },
         "abcd"},
        {"typing replaces the selection", 0, "hello world",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 5);
             typeText(e, "j");
         },
         "j world"},
        {"backspace deletes before the caret", 0, "abc",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 3, 3);
             typeKey(e, VK_BACK, "\b");
         },
         "ab"},
        {"delete removes after the caret", 0, "abc",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 0);
             typeKey(e, VK_DELETE);
         },
         "bc"},
        {"arrows move the caret", 0, "ac",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 0);
             typeKey(e, VK_RIGHT);
             typeText(e, "b");
         },
         "abc"},
        {"home and end", 0, "bc",
         [](HWND e) {
             typeKey(e, VK_END);
             typeText(e, "d");
             typeKey(e, VK_HOME);
             typeText(e, "a");
         },
         "abcd"},
        {"upper-case style folds typed letters", ES_UPPERCASE, "",
         [](HWND e) { typeText(e, "ab"); }, "AB"},
        {"number style keeps digits only", ES_NUMBER, "",
         [](HWND e) { typeText(e, "1a2"); }, "12"},
        {"password fields still hold the real text", ES_PASSWORD, "",
         [](HWND e) { typeText(e, "pw"); }, "pw"},
        {"Enter is not text in a single-line field", 0, "a",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 1, 1);
             typeKey(e, VK_RETURN, "\r");
         },
         "a"},
        {"Enter breaks the line of a multi-line field", ES_MULTILINE | ES_WANTRETURN, "ab",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 1, 1);
             typeKey(e, VK_RETURN, "\r");
         },
         "a\r\nb"},
        {"backspace removes a whole line break", ES_MULTILINE, "a\r\nb",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 3, 3);
             typeKey(e, VK_BACK, "\b");
         },
         "ab"},
        {"EM_REPLACESEL keeps to the limit", 0, "",
         [](HWND e) {
             SendMessage(e, EM_LIMITTEXT, 3, 0);
             SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("abcdef"));
         },
         "abc"},
        {"WM_SETTEXT ignores the limit", 0, "",
         [](HWND e) {
             SendMessage(e, EM_LIMITTEXT, 3, 0);
             SetWindowText(e, "abcdef");
         },
         "abcdef"},
        {"WM_CLEAR deletes the selection", 0, "abcd",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 1, 3);
             SendMessage(e, WM_CLEAR, 0, 0);
         },
         "ad"},
        {"WM_UNDO takes the last change back", 0, "abc",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 3);
             SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xyz"));
             SendMessage(e, WM_UNDO, 0, 0);
         },
         "abc"},
        {"a second undo redoes", 0, "abc",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 3);
             SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("xyz"));
             SendMessage(e, WM_UNDO, 0, 0);
             SendMessage(e, WM_UNDO, 0, 0);
         },
         "xyz"},
        {"cut then paste moves text", 0, "abcd",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 2);
             SendMessage(e, WM_CUT, 0, 0);
             SendMessage(e, EM_SETSEL, 2, 2);
             SendMessage(e, WM_PASTE, 0, 0);
         },
         "cdab"},
        {"Ctrl+V pastes what WM_COPY copied", 0, "ab",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 1);
             SendMessage(e, WM_COPY, 0, 0);
             SendMessage(e, EM_SETSEL, 2, 2);
             // 0x16 is the character Ctrl+V types. It pastes the "a" that WM_COPY put on the
             // clipboard at the end of "ab".
             SendMessage(e, WM_CHAR, 0x16, 0);
         },
         "aba"},
        {"a read-only field refuses WM_PASTE and WM_CLEAR", ES_READONLY, "ab",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 2);
             SendMessage(e, WM_PASTE, 0, 0);
             SendMessage(e, WM_CLEAR, 0, 0);
         },
         "ab"},
        {"Windows-1252 text survives a copy and paste", 0, "\x80 \x93q\x94",
         [](HWND e) {
             SendMessage(e, EM_SETSEL, 0, -1);
             SendMessage(e, WM_COPY, 0, 0);
             // A start of -1 drops the select-all but keeps the caret at the end of the text,
             // where the paste lands.
             SendMessage(e, EM_SETSEL, -1, 0);
             SendMessage(e, WM_PASTE, 0, 0);
         },
         "\x80 \x93q\x94\x80 \x93q\x94"},
    };
    // Each case gets a fresh 60-pixel-high field with the focus. The pump lets posted messages
    // land before the text is read.
    for (const EditCase& c : cases) {
        HWND e = edit(c.style, c.initial, 60);
        SetFocus(e);
        c.act(e);
        pump();
        EXPECT_EQ(textOf(e), c.expected) << c.what;
        DestroyWindow(e);
        pump();
    }
}

TEST_F(EditTest, PasswordFieldsDoNotCopyTheirText) {
    HWND e = edit(ES_PASSWORD, "secret");
    // With no password character set, the field shows '*'.
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    HWND other = make("Edit", 0, "", 101, 10, 50);
    // A second field first copies "before", so the clipboard holds known text before the password
    // field tries to copy.
    SendMessage(other, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("before"));
    SendMessage(other, EM_SETSEL, 0, -1);
    SendMessage(other, WM_COPY, 0, 0);
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_COPY, 0, 0);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(textOf(e), "secret") << "cut does nothing either";
    // Pastes at the end of the other field, "before" followed by the clipboard, to show that
    // neither the copy nor the cut from the password field replaced it.
    SendMessage(other, EM_SETSEL, -1, 0);
    SendMessage(other, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(other), "beforebefore") << "the clipboard kept what was there";
}

TEST_F(EditTest, CopyAndPasteGoThroughTheClipboardsText) {
    HWND e = edit(0, "copy \xe9 me");
    // "copy " is five characters, so 5..6 selects only the byte 0xE9.
    SendMessage(e, EM_SETSEL, 5, 6);
    SendMessage(e, WM_COPY, 0, 0);
    ASSERT_TRUE(OpenClipboard(nullptr));
    // GetClipboardData needs the clipboard open. It returns the CF_TEXT handle, and that is locked
    // to read the bytes.
    HANDLE text = GetClipboardData(CF_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(text)), "\xe9");
    GlobalUnlock(text);
    // Text another program put there in Unicode pastes as the field's own 8-bit text.
    ASSERT_TRUE(EmptyClipboard());
    // Six bytes are three 16-bit units: two characters and a zero terminator.
    HGLOBAL wide = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(wide), "\x20\x20!\0\0\0", 6); // a dagger and "!"
    GlobalUnlock(wide);
    SetClipboardData(CF_UNICODETEXT, wide);
    // The clipboard is closed before WM_PASTE, so the field can open it itself.
    ASSERT_TRUE(CloseClipboard());
    // Selects "copy", the first four characters, which the two pasted characters replace.
    SendMessage(e, EM_SETSEL, 0, 4);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(textOf(e), "\x86! \xe9 me");
}

TEST_F(EditTest, ReadOnlyIsAStyleTheFieldChanges) {
    HWND e = edit(0);
    // EM_SETREADONLY works by setting or clearing the ES_READONLY bit of the window style, which
    // GetWindowLong then shows.
    EXPECT_TRUE(SendMessage(e, EM_SETREADONLY, TRUE, 0));
    EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);
    SendMessage(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_FALSE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, ModifyFlagAndUndoBufferFollowEdits) {
    HWND e = edit(0, "start");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("x"));
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    // Emptying the undo buffer leaves the modify flag alone. Setting new text clears the flag.
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
    SetWindowText(e, "fresh");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0)) << "new text is not a modification";
}

struct UndoCase {
    const char* what;
    const char* initial;
    std::function<void(HWND)> act;
    const char* expected;
    DWORD selStart, selEnd; // what the last undo selects
};

// One undo takes back a whole run of typing or erasing, selects what it put back, and a second
// undo redoes.
TEST_F(EditTest, UndoTakesBackAWholeStep) {
    // Each case ends with EM_UNDO, so the text and selection checked are those of the last undo.
    auto undo = [](HWND e) { SendMessage(e, EM_UNDO, 0, 0); };
    // Traced: backspacing three times from 5 in "hello" leaves "he", and the undo puts "llo" back
    // selected, 2..5. Typing "ipp" over 1..4 gives "hippo", and the undo restores "hello" with
    // 1..4 selected.
    const UndoCase cases[] = {
        {"a typed word goes at once", "go ",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 3, 3);
             typeText(e, "fast");
             undo(e);
         },
         "go ", 3, 3},
        {"an undo after an undo redoes", "go ",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 3, 3);
             typeText(e, "fast");
             undo(e);
             undo(e);
         },
         "go fast", 3, 7},
        {"backspaces in a row are one step", "hello",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 5, 5);
             for (int i = 0; i < 3; ++i) typeKey(e, VK_BACK, "\b");
             undo(e);
         },
         "hello", 2, 5},
        {"deletes in a row are one step", "hello",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 0, 0);
             for (int i = 0; i < 2; ++i) typeKey(e, VK_DELETE);
             undo(e);
         },
         "hello", 0, 2},
        {"typing elsewhere starts a new step", "ab",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 2, 2);
             typeText(e, "c");
             SendMessage(e, EM_SETSEL, 0, 0);
             typeText(e, "x");
             undo(e);
         },
         "abc", 0, 0},
        {"typing over a selection puts the selection back", "hello",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 1, 4);
             typeText(e, "ipp");
             undo(e);
         },
         "hello", 1, 4},
        {"WM_UNDO and Ctrl+Z undo too", "ab",
         [&](HWND e) {
             SendMessage(e, EM_SETSEL, 2, 2);
             typeText(e, "cd");
             SendMessage(e, WM_UNDO, 0, 0);
             // 0x1A is the character Ctrl+Z types. It undoes the WM_UNDO, which redoes "cd" and
             // selects it, 2..4.
             SendMessage(e, WM_CHAR, 0x1A, 0);
         },
         "abcd", 2, 4},
    };
    for (const UndoCase& c : cases) {
        HWND e = edit(0, c.initial);
        SetFocus(e);
        c.act(e);
        EXPECT_EQ(textOf(e), c.expected) << c.what;
        DWORD start = 0, end = 0;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, c.selStart) << c.what;
        EXPECT_EQ(end, c.selEnd) << c.what;
        // After every undo a redo remains, so EM_CANUNDO stays true.
        EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0)) << c.what << ": the way back stays";
        DestroyWindow(e);
        pump();
    }
}

TEST_F(EditTest, ChangesThatCannotBeUndoneEmptyTheUndoBuffer) {
    HWND e = edit(0, "abc");
    SendMessage(e, EM_SETSEL, 3, 3);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("d"));
    ASSERT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    SendMessage(e, EM_SETSEL, 0, 0);
    // A replacement sent with FALSE cannot be undone. It also clears the earlier step, so the
    // EM_UNDO below changes nothing.
    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0)) << "the earlier step no longer fits the text";
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(textOf(e), "xabcd");
}

TEST_F(EditTest, MarginsNarrowTheTextArea) {
    HWND e = edit(0, "text");
    RECT before{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&before));
    // MAKELPARAM puts the left margin, 10, in the low word and the right margin, 7, in the high
    // word, the same layout EM_GETMARGINS returns.
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(10, 7));
    EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELRESULT(10, 7));
    RECT after{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&after));
    RECT client{};
    GetClientRect(e, &client);
    // The formatting rectangle starts 10 pixels in and ends 7 short of the client's right edge.
    EXPECT_EQ(after.left, 10);
    EXPECT_EQ(after.right, client.right - 7);
    EXPECT_EQ(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)), 10) << "the first character starts at the margin";
    // Only EC_RIGHTMARGIN is named, so the 99 for the left is ignored and the left stays 10.
    SendMessage(e, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(99, 2));
    EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELRESULT(10, 2)) << "only the margin named changes";
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    // With EC_USEFONTINFO, both margins are worked out from the font just set. The checks ask only
    // that they are equal and between 1 and 9.
    SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(EC_USEFONTINFO, EC_USEFONTINFO));
    LRESULT fromFont = SendMessage(e, EM_GETMARGINS, 0, 0);
    EXPECT_GT(LOWORD(fromFont), 0) << "a narrow margin from the font";
    EXPECT_LT(LOWORD(fromFont), 10);
    EXPECT_EQ(LOWORD(fromFont), HIWORD(fromFont));
}

// The caret blinks at GetCaretBlinkTime on the layer clock, and every key shows it again at once.
TEST_F(EditTest, TheCaretBlinksOnTheLayerClock) {
    // In manual mode the clock moves only by VekTestClockAdvance, so each half period can be
    // stepped exactly. The mode is turned off again at the end of the test.
    VekTestClockManual(TRUE);
    HWND e = edit(0, "ab");
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 2, 2);
    int x = LOWORD(SendMessage(e, EM_POSFROMCHAR, 2, 0)); // just past the text: where the caret is
    // Pumps and repaints the field, then reads the pixel at the caret's x, 8 pixels down. Any
    // colour other than the window background counts as the caret being shown.
    auto caretShown = [&] {
        pump();
        UpdateWindow(e);
        HDC dc = GetDC(e);
        COLORREF c = GetPixel(dc, x, 8);
        ReleaseDC(e, dc);
        return c != GetSysColor(COLOR_WINDOW);
    };
    UINT blink = GetCaretBlinkTime();
    ASSERT_GT(blink, 0u);
    EXPECT_TRUE(caretShown()) << "on when the field takes the focus";
    // The blink time is one half period. The caret is still on one tick before it ends and off at
    // the tick that ends it.
    VekTestClockAdvance(blink - 1);
    EXPECT_TRUE(caretShown()) << "still on just before the half period";
    VekTestClockAdvance(1);
    EXPECT_FALSE(caretShown()) << "off after one half period";
    VekTestClockAdvance(blink);
    EXPECT_TRUE(caretShown()) << "on again";
    VekTestClockAdvance(blink);
    ASSERT_FALSE(caretShown());
    typeKey(e, VK_END);
    EXPECT_TRUE(caretShown()) << "a key shows it at once";
    // Moving the focus to the parent removes the caret. A full half period later it has not come
    // back.
    SetFocus(parent_);
    VekTestClockAdvance(blink);
    EXPECT_FALSE(caretShown()) << "no caret without the focus";
    VekTestClockManual(FALSE);
}

// One row per dialog key case: the field's style, the key, the character it types, the WM_COMMAND
// id expected and the field's text afterwards.
struct DialogKeyCase {
    const char* what;
    DWORD style;
    int vk;
    const char* typed;
    WORD command; // the WM_COMMAND id the parent gets, 0 for none
    const char* text;
};

// Under IsDialogMessage, Enter and Escape press the dialog's default and Cancel buttons, except
// where a multi-line field keeps Enter for new lines (ES_WANTRETURN).
TEST_F(EditTest, EnterAndEscapeReachTheDialog) {
    // Escape goes to the dialog even with ES_WANTRETURN. Only Enter in an ES_WANTRETURN field
    // stays in the field, where it adds a line break at the caret after "ab".
    const DialogKeyCase cases[] = {
        {"Enter in a single-line field is IDOK", 0, VK_RETURN, "\r", IDOK, "ab"},
        {"Escape in a single-line field is IDCANCEL", 0, VK_ESCAPE, "\x1b", IDCANCEL, "ab"},
        {"Enter in a multi-line field without ES_WANTRETURN is IDOK", ES_MULTILINE, VK_RETURN, "\r", IDOK, "ab"},
        {"Escape in a multi-line field is IDCANCEL", ES_MULTILINE | ES_WANTRETURN, VK_ESCAPE, "\x1b", IDCANCEL, "ab"},
        {"ES_WANTRETURN keeps Enter for a new line", ES_MULTILINE | ES_WANTRETURN, VK_RETURN, "\r", 0, "ab\r\n"},
    };
    for (const DialogKeyCase& c : cases) {
        HWND e = edit(c.style, "ab", 60);
        SetFocus(e);
        SendMessage(e, EM_SETSEL, 2, 2);
        msgtest::log().take();
        // Injects the key down, with the character it types, and then the key up, at the parent.
        VekTestInjectKey(parent_, c.vk, TRUE, c.typed);
        VekTestInjectKey(parent_, c.vk, FALSE, nullptr);
        MSG msg;
        // A dialog-style message loop: IsDialogMessage gets each message first, and only the ones
        // it does not take are translated and dispatched.
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!IsDialogMessage(parent_, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
        std::vector<WORD> ids;
        for (const msgtest::Seen& seen : msgtest::log().take()) {
            // The field's own EN_ notifications carry the field as lParam and are skipped, so only
            // commands from the dialog keys remain.
            if (seen.message == WM_COMMAND && reinterpret_cast<HWND>(seen.lParam) != e) ids.push_back(LOWORD(seen.wParam));
        }
        std::vector<WORD> expected;
        if (c.command) expected.push_back(c.command);
        EXPECT_EQ(ids, expected) << c.what;
        EXPECT_EQ(textOf(e), c.text) << c.what;
        DestroyWindow(e);
        pump();
    }
}

TEST_F(EditTest, MultiLineFieldsCountAndIndexTheirLines) {
    HWND e = edit(ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, "", 60);
    // Traced: "first" starts at 0 with length 5. "second line" starts at 7, after the 5 characters
    // and a CR LF, with length 11. The empty line starts at 20 and "last" at 22.
    SetWindowText(e, "first\r\nsecond line\r\n\r\nlast");
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 4);
    struct Case {
        const char* what;
        int line;
        LRESULT index;
        LRESULT length;
    };
    const Case cases[] = {
        {"first line", 0, 0, 5},
        {"second line", 1, 7, 11},
        {"empty third line", 2, 20, 0},
        {"last line", 3, 22, 4},
    };
    for (const Case& c : cases) {
        // EM_LINELENGTH and EM_LINEFROMCHAR take a character index, so the line's start index is
        // passed to them, not its line number.
        LRESULT index = SendMessage(e, EM_LINEINDEX, c.line, 0);
        EXPECT_EQ(index, c.index) << c.what;
        EXPECT_EQ(SendMessage(e, EM_LINELENGTH, index, 0), c.length) << c.what;
        EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, index, 0), c.line) << c.what;
    }
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 9, 0), -1) << "no such line";
    char buffer[16] = {};
    *reinterpret_cast<WORD*>(buffer) = sizeof buffer;
    EXPECT_EQ(SendMessage(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer)), 11);
    EXPECT_EQ(std::string(buffer, 11), "second line");
}

TEST_F(EditTest, LongLinesWrapWithoutAutoHScroll) {
    // Without ES_AUTOHSCROLL, the words wrap at the 200-pixel width. With it, the text stays one
    // line.
    HWND e = edit(ES_MULTILINE, "", 80);
    SetWindowText(e, "one two three four five six seven eight nine ten eleven twelve");
    EXPECT_GT(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1) << "wrapped at the field's width";
    HWND wide = edit(ES_MULTILINE | ES_AUTOHSCROLL, "", 80);
    SetWindowText(wide, "one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(SendMessage(wide, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditTest, LineScrollAndScrollCaretMoveTheFirstVisibleLine) {
    HWND e = edit(ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, "", 40);
    std::string text;
    // Each of the 30 lines ends in CR LF, and the field shows only a few lines at its 40-pixel
    // height, so there is room to scroll.
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(e, text.c_str());
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    EXPECT_TRUE(SendMessage(e, EM_LINESCROLL, 0, 5));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 5);
    SendMessage(e, EM_LINESCROLL, 0, -99);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "stops at the top";
    LRESULT at = SendMessage(e, EM_LINEINDEX, 20, 0);
    SendMessage(e, EM_SETSEL, at, at);
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    LRESULT first = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_LE(first, 20);
    EXPECT_GT(first, 10) << "line 20 brought into view";
    HWND single = edit(0, "x");
    EXPECT_FALSE(SendMessage(single, EM_LINESCROLL, 0, 1)) << "single-line fields do not scroll lines";
}

TEST_F(EditTest, TheVerticalBarShowsWhichLinesAreInView) {
    HWND e = edit(ES_MULTILINE | WS_VSCROLL, "", 60);
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line " + std::to_string(i) + "\r\n";
    SetWindowText(e, text.c_str());
    SendMessage(e, EM_LINESCROLL, 0, 5);
    // SIF_ALL asks GetScrollInfo for the range, page and position together.
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &bar));
    EXPECT_EQ(bar.nMin, 0);
    // The range runs over every line, 0 to the line count minus 1. The position is the first
    // visible line, 5 after the scroll.
    EXPECT_EQ(bar.nMax, SendMessage(e, EM_GETLINECOUNT, 0, 0) - 1);
    EXPECT_GE(bar.nPage, 1u);
    EXPECT_LT(bar.nPage, 30u) << "a page is the lines the field shows";
    EXPECT_EQ(bar.nPos, 5);
    SetWindowText(e, "one line");
    EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & WS_VSCROLL) << "the bar stays with nothing to scroll";
}

TEST_F(EditTest, ClickingPlacesTheCaretAndTakesFocus) {
    HWND e = edit(0, "abcdef");
    // x 1 is before the middle of the first character, so the caret goes to 0. Clicking also gives
    // the field the focus.
    ctltest::click(e, 1, 5);
    EXPECT_EQ(GetFocus(), e);
    DWORD start = 99, end = 99;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 0u);
    ctltest::click(e, 190, 5);
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 6u) << "past the text: the end";
}

TEST_F(EditTest, ColoursComeFromTheParent) {
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    std::vector<UINT> asked;
    // The hook answers both colour messages with a yellow brush and sets blue text on the DC. It
    // records which message was asked, to show the read-only field switching to WM_CTLCOLORSTATIC.
    ctltest::parentReply() = [&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_CTLCOLOREDIT && m != WM_CTLCOLORSTATIC) return std::nullopt;
        asked.push_back(m);
        SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 255));
        return reinterpret_cast<LRESULT>(yellow);
    };
    HWND e = edit(0, "");
    UpdateWindow(e);
    HDC dc = GetDC(e);
    // The field is empty, so the pixel at 5,5 shows only the background fill.
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 0)) << "filled with the parent's brush";
    ReleaseDC(e, dc);
    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    UpdateWindow(e);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked.front(), static_cast<UINT>(WM_CTLCOLOREDIT));
    EXPECT_EQ(asked.back(), static_cast<UINT>(WM_CTLCOLORSTATIC)) << "read-only fields ask as statics";
    // The hook is cleared first because it captures locals by reference. The brush is deleted only
    // after the field that paints with it is destroyed.
    ctltest::parentReply() = nullptr;
    DestroyWindow(e);
    DeleteObject(yellow);
}

TEST_F(EditTest, DialogCodeAsksForCharactersAndArrows) {
    HWND single = edit(0);
    HWND multi = edit(ES_MULTILINE);
    LRESULT code = SendMessage(single, WM_GETDLGCODE, 0, 0);
    // A single-line field asks for exactly these three codes and leaves Enter, Tab and Escape to
    // the dialog.
    EXPECT_EQ(code, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_TRUE(SendMessage(multi, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    MSG tab{multi, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    // The MSG passed in lParam names the key being asked about. A multi-line field keeps Tab but
    // gives Escape back to the dialog.
    EXPECT_TRUE(SendMessage(multi, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab)) & DLGC_WANTALLKEYS);
    MSG escape{multi, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_FALSE(SendMessage(multi, WM_GETDLGCODE, VK_ESCAPE, reinterpret_cast<LPARAM>(&escape)) & DLGC_WANTALLKEYS)
        << "Escape is the dialog's";
}

} // namespace
