// What the rich edit tells its parent, as the event mask asks: EN_SELCHANGE, EN_UPDATE and
// EN_CHANGE after changes (in that order), EN_PROTECTED before a change of protected text (a
// non-zero answer stops it), EN_MSGFILTER before keyboard and mouse input (a non-zero answer
// swallows the input; a changed message is processed instead).
#include "support/richedit_fixture.h"

#include <string>
#include <vector>

namespace {

using ctltest::click;
using ctltest::pump;
using ctltest::typeKey;
using ctltest::typeText;
using retest::RichEditTest;
using retest::select;
using retest::takeNotes;
using retest::text;
using Notes = std::vector<std::string>;

// Adds only a helper for the event mask; the edit control edit_, setText and the note recording
// come from RichEditTest.
class RichEditNotifications : public RichEditTest {
protected:
    // EM_SETEVENTMASK replaces the whole mask rather than adding to it, so mask(ENM_NONE) turns
    // every notification in these tests off again.
    void mask(DWORD events) { SendMessage(edit_, EM_SETEVENTMASK, 0, events); }
};

TEST_F(RichEditNotifications, NothingIsSentWithoutAnEventMask) {
    SetFocus(edit_);
    // The result is thrown away here, and wherever takeNotes is called without a check, so that
    // the later check sees only what the steps after it caused.
    takeNotes();
    typeText(edit_, "ab");
    select(edit_, 0, 1);
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(takeNotes(), Notes{});
}

// One scenario: what names it in the failure message, act runs against the edit, and expected
// lists the notes in the order they must arrive.
struct SequenceCase {
    const char* what;
    std::function<void(HWND)> act;
    Notes expected;
};

// Each case starts from "abcd" with the caret at 4, so typing "x" ends at 5-5, and replacing 0-2
// with "AB!" leaves the caret after the three inserted letters at 3-3. A multi-line control
// reports only the selection for SetWindowText, while streaming reports all three notes.
TEST_F(RichEditNotifications, ChangesReportSelectionThenUpdateThenChange) {
    const SequenceCase cases[] = {
        {"typing a letter", [](HWND h) { typeText(h, "x"); }, {"selchange 5-5", "update", "change"}},
        {"replacing the selection",
         [](HWND h) {
             // The selection is made and its note dropped first, so expected holds only what the
             // replacement reports.
             select(h, 0, 2);
             takeNotes();
             SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("AB!"));
         },
         {"selchange 3-3", "update", "change"}},
        {"setting the text of a multi-line control", [](HWND h) { SetWindowText(h, "new"); }, {"selchange 0-0"}},
        {"selecting", [](HWND h) { select(h, 1, 3); }, {"selchange 1-3"}},
        {"selecting the same again",
         [](HWND h) {
             // The first select changes the selection and is drained; the repeat asks for the
             // range already there and must report nothing.
             select(h, 1, 3);
             takeNotes();
             select(h, 1, 3);
         },
         {}},
        {"streaming text in", [](HWND h) { retest::streamIn(h, SF_TEXT, "in"); }, {"selchange 0-0", "update", "change"}},
        {"a format is not a change",
         [](HWND h) {
             select(h, 0, 2);
             takeNotes();
             // Bolding the selected "ab" happens with all three notifications on, yet no note is
             // expected.
             retest::setCharFormat(h, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
         },
         {}},
    };
    for (const SequenceCase& c : cases) {
        // The text and caret are set before the mask, so the case's own setup is not reported.
        setText("abcd");
        select(edit_, 4, 4);
        SetFocus(edit_);
        mask(ENM_CHANGE | ENM_UPDATE | ENM_SELCHANGE);
        takeNotes();
        c.act(edit_);
        EXPECT_EQ(takeNotes(), c.expected) << c.what;
        // Turning the mask off keeps the next iteration's setText and select silent.
        mask(ENM_NONE);
    }
}

TEST_F(RichEditNotifications, SettingTheTextOfASingleLineControlIsAChange) {
    // Style 0 lacks ES_MULTILINE, so this is a single-line rich edit, unlike edit_; mask() sends
    // to edit_ only, so this control gets its mask directly.
    HWND line = make(RICHEDIT_CLASS, 0, "", 101, 10, 220, 200, 24);
    SendMessage(line, EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_UPDATE);
    takeNotes();
    SetWindowText(line, "one");
    // The multi-line case above gives only "selchange 0-0" for the same call.
    EXPECT_EQ(takeNotes(), (Notes{"update", "change"}));
}

TEST_F(RichEditNotifications, ChangeAloneWhenOnlyChangeIsAsked) {
    mask(ENM_CHANGE);
    SetFocus(edit_);
    typeText(edit_, "a");
    EXPECT_EQ(takeNotes(), Notes{"change"});
}

// Every test here starts with "open LOCKED open", where 5-11 is the protected word "LOCKED", the
// mask holding only ENM_PROTECTED and the focus on the edit.
class RichEditProtected : public RichEditNotifications {
protected:
    void SetUp() override {
        RichEditNotifications::SetUp();
        setText("open LOCKED open");
        select(edit_, 5, 11);
        retest::setCharFormat(edit_, SCF_SELECTION, CFM_PROTECTED, CFE_PROTECTED);
        // The mask is set after protecting, so the format step is not reported.
        mask(ENM_PROTECTED);
        SetFocus(edit_);
        takeNotes();
    }
};

TEST_F(RichEditProtected, ParentRefusesAndTheTextStays) {
    // A non-zero answer from the parent refuses each of the four edits below.
    retest::protectedAnswer() = 1;
    select(edit_, 7, 7);
    typeText(edit_, "x");
    select(edit_, 4, 8);
    typeKey(edit_, VK_DELETE);
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("y"));
    SendMessage(edit_, WM_CLEAR, 0, 0);
    EXPECT_EQ(text(edit_), "open LOCKED open");
    // Each note carries the range being changed and the message that tried it: the caret at 7 lies
    // inside LOCKED, and 4-8 overlaps it from the space before, so the Delete key, EM_REPLACESEL
    // and WM_CLEAR are each asked about with that range.
    EXPECT_EQ(takeNotes(), (Notes{"protected 7-7 msg " + std::to_string(WM_CHAR),
                                  "protected 4-8 msg " + std::to_string(WM_KEYDOWN),
                                  "protected 4-8 msg " + std::to_string(EM_REPLACESEL),
                                  "protected 4-8 msg " + std::to_string(WM_CLEAR)}));
}

TEST_F(RichEditProtected, ParentAllowsAndTheChangeIsMade) {
    select(edit_, 5, 11);
    // protectedAnswer is not set to refuse in this test, so the replacement goes through: "open "
    // + "free" + " open".
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("free"));
    EXPECT_EQ(text(edit_), "open free open");
    // One note for the one protected edit; selection changes are not in the mask.
    EXPECT_EQ(takeNotes().size(), 1u);
}

TEST_F(RichEditProtected, EditsBesideProtectedTextAreNotAsked) {
    retest::protectedAnswer() = 1;
    select(edit_, 5, 5); // at the start of the protected run
    // The insertion goes before the run, giving "open zLOCKED open", and is not asked about.
    typeText(edit_, "z");
    // 0-4 is "open", wholly outside the run, so deleting it gives " zLOCKED open" without asking,
    // even though the answer would refuse.
    select(edit_, 0, 4);
    typeKey(edit_, VK_DELETE);
    EXPECT_EQ(text(edit_), " zLOCKED open");
    EXPECT_EQ(takeNotes(), Notes{});
}

TEST_F(RichEditProtected, WithoutTheMaskProtectedTextMayChange) {
    // With the mask off the refusing answer is never consulted, so the protected word is replaced.
    mask(ENM_NONE);
    retest::protectedAnswer() = 1;
    select(edit_, 5, 11);
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("x"));
    EXPECT_EQ(text(edit_), "open x open");
    EXPECT_EQ(takeNotes(), Notes{});
}

TEST_F(RichEditNotifications, MessageFilterSwallowsEnter) {
    setText("line");
    select(edit_, 4, 4);
    mask(ENM_KEYEVENTS);
    SetFocus(edit_);
    // VK_RETURN and the carriage return the WM_CHAR carries are both 13, so the filter swallows
    // the key down, the character and the key up alike.
    retest::filterAnswer() = [](MSGFILTER& filter) -> LRESULT { return filter.wParam == VK_RETURN ? 1 : 0; };
    takeNotes();
    typeKey(edit_, VK_RETURN, "\r");
    EXPECT_EQ(text(edit_), "line");
    EXPECT_EQ(takeNotes(), (Notes{"msgfilter msg " + std::to_string(WM_KEYDOWN) + " wparam 13",
                                  "msgfilter msg " + std::to_string(WM_CHAR) + " wparam 13",
                                  "msgfilter msg " + std::to_string(WM_KEYUP) + " wparam 13"}));
    // The filter answers 0 for other keys, so "s" lands at the unmoved caret at 4, making "lines".
    typeText(edit_, "s");
    EXPECT_EQ(text(edit_), "lines");
}

TEST_F(RichEditNotifications, MessageFilterMayChangeTheInput) {
    mask(ENM_KEYEVENTS);
    SetFocus(edit_);
    retest::filterAnswer() = [](MSGFILTER& filter) -> LRESULT {
        // The filter edits the MSGFILTER in place and returns 0, so the control processes the
        // changed message: each typed 'a' arrives as 'b'.
        if (filter.msg == WM_CHAR && filter.wParam == 'a') filter.wParam = 'b';
        return 0;
    };
    typeText(edit_, "aa");
    EXPECT_EQ(text(edit_), "bb");
}

TEST_F(RichEditNotifications, MouseEventsAreFilteredWhenAsked) {
    setText("click here");
    select(edit_, 0, 0);
    mask(ENM_MOUSEEVENTS);
    retest::filterAnswer() = [](MSGFILTER& filter) -> LRESULT { return filter.msg == WM_LBUTTONDOWN ? 1 : 0; };
    takeNotes();
    POINTL at{};
    // For a rich edit EM_POSFROMCHAR fills the POINTL given in wParam with the position of the
    // character at index lParam; index 6 is the "h" of "here".
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 6);
    click(edit_, at.x + 1, at.y + 3);
    Notes notes = takeNotes();
    // Other mouse messages of the click follow the button-down and are not checked; wparam 1 is
    // MK_LBUTTON.
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes.front(), "msgfilter msg " + std::to_string(WM_LBUTTONDOWN) + " wparam 1");
    EXPECT_EQ(retest::range(retest::selection(edit_)), "0-0") << "the swallowed click moved nothing";
    // Clearing the filter lets the next click through, so it moves the caret to index 8.
    retest::filterAnswer() = nullptr;
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), 8);
    click(edit_, at.x + 1, at.y + 3);
    EXPECT_EQ(retest::range(retest::selection(edit_)), "8-8");
    mask(ENM_NONE);
    takeNotes();
    click(edit_, 1, 3);
    EXPECT_EQ(takeNotes(), Notes{});
}

TEST_F(RichEditNotifications, TextTooLongForTheLimitSaysMaxText) {
    // The limit becomes 3 characters, so inserting the four of "abcd" goes over it, and the note
    // is expected even though no event mask is set.
    SendMessage(edit_, EM_EXLIMITTEXT, 0, 3);
    takeNotes();
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("abcd"));
    EXPECT_EQ(takeNotes(), Notes{"maxtext"});
}

} // namespace
