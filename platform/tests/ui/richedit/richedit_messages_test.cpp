// The rich edit's messages: the class from riched32.dll, positions counted with "\r\n" as two
// characters in every message, selection, text ranges, finding, character and paragraph formats,
// options, limits, undo and the clipboard messages.
#include "support/richedit_fixture.h"

#include <win/clipboard.h>

#include <string>

namespace {

using ctltest::pump;
using ctltest::typeKey;
using ctltest::typeText;
using retest::RichEditTest;
using retest::selection;
using retest::select;
using retest::text;

// Adds no members of its own, so every test below runs on the fixture's state exactly as it comes,
// and each test sets the text it needs before probing.
class RichEditMessages : public RichEditTest {};

TEST_F(RichEditMessages, LibraryRegistersTheClassUnderBothSpellings) {
    WNDCLASS wc{};
    // Both lookups pass a null instance, so each name must be found without the library's module
    // handle.
    EXPECT_TRUE(GetClassInfo(nullptr, "RichEdit", &wc));
    EXPECT_TRUE(GetClassInfo(nullptr, RICHEDIT_CLASS10A, &wc));
    // Loading a module that is already loaded returns the same handle and raises its reference
    // count; the FreeLibrary call gives that count back, so the fixture's own handle stays loaded.
    HMODULE again = LoadLibrary("RICHED32.DLL");
    EXPECT_EQ(again, library_);
    FreeLibrary(again);
}

TEST_F(RichEditMessages, LineBreaksOfEveryKindBecomeTwoCharacters) {
    // The input mixes a lone "\n", a lone "\r" and a "\r\n"; each becomes "\r\n", so 8 visible
    // characters plus 3 breaks of two give 14.
    setText("ab\ncd\ref\r\ngh");
    EXPECT_EQ(text(edit_), "ab\r\ncd\r\nef\r\ngh");
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXTLENGTH, 0, 0), 14);
}

// Every message that takes or gives a position agrees on the same numbers.
TEST_F(RichEditMessages, PositionsCountParagraphEndsAsTwoCharactersEverywhere) {
    setText("ab\r\ncd\r\nef");
    struct Expect {
        LONG index;
        LRESULT line;
    };
    for (Expect e : {Expect{0, 0}, {1, 0}, {2, 0}, {4, 1}, {5, 1}, {6, 1}, {8, 2}, {9, 2}, {10, 2}}) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(SendMessage(edit_, EM_EXLINEFROMCHAR, 0, e.index), e.line);
        EXPECT_EQ(SendMessage(edit_, EM_LINEFROMCHAR, e.index, 0), e.line);
        POINTL at{};
        // The point is written through the wParam pointer; reading it back through EM_CHARFROMPOS
        // must land on the same index, so the two messages round-trip.
        SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), e.index);
        EXPECT_EQ(SendMessage(edit_, EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(&at)), e.index);
        select(edit_, e.index, e.index);
        EXPECT_EQ(selection(edit_).cpMin, e.index);
    }
    EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 1, 0), 4);
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 2, 0), 8);
    // There is no fourth line, so its index is -1 rather than the text length.
    EXPECT_EQ(SendMessage(edit_, EM_LINEINDEX, 3, 0), -1);
    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, 4, 0), 2);
    select(edit_, 1, 5); // "b\r\nc": "a" and "d" stay unselected on those lines
    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2);
    select(edit_, 9, 9);
    // With nothing selected, minus one measures the caret's whole line: "ef" gives 2.
    EXPECT_EQ(SendMessage(edit_, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2);
}

TEST_F(RichEditMessages, GetLineCopiesALineWithItsParagraphEnd) {
    // Lines are "first\r\n" (7), "\r\n" (2) and "last" (4), so the copied counts include each
    // paragraph end except the last line's, which has none.
    setText("first\r\n\r\nlast");
    struct Case {
        WPARAM line;
        WORD size;
        LRESULT count;
        std::string text;
    };
    const Case cases[] = {
        {0, 64, 7, "first\r\n"}, {0, 3, 3, "fir"}, {1, 64, 2, "\r\n"}, {2, 64, 4, "last"},
        {3, 64, 0, std::string(1, '\0')}, {0, 0, 0, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        char buffer[64];
        memset(buffer, 'x', sizeof buffer);
        // EM_GETLINE reads the buffer size from the buffer's own first WORD. The rest is filled
        // with 'x' so that any byte the message did not write shows up.
        memcpy(buffer, &c.size, sizeof c.size);
        LRESULT count = SendMessage(edit_, EM_GETLINE, c.line, reinterpret_cast<LPARAM>(buffer));
        EXPECT_EQ(count, c.count) << c.line << " " << c.size;
        // Compares exactly the copied bytes, at least one, so an empty result still checks byte 0
        // and nothing past the count is expected to be terminated.
        EXPECT_EQ(std::string(buffer, std::max<size_t>(static_cast<size_t>(count), 1)), c.text) << c.line;
    }
}

TEST_F(RichEditMessages, OffsetsFoundInTheTextSelectWhatWasFound) {
    setText("first line\r\nsecond line\r\nthird");
    FINDTEXT find{{0, -1}, "third"};
    LRESULT at = SendMessage(edit_, EM_FINDTEXT, 0, reinterpret_cast<LPARAM>(&find));
    // "first line" is 10 characters and its "\r\n" adds 2, making 12; "second line" adds 11 and
    // another break 2, giving 25.
    EXPECT_EQ(at, 25);
    select(edit_, static_cast<LONG>(at), static_cast<LONG>(at) + 5);
    char selected[16] = {};
    EXPECT_EQ(SendMessage(edit_, EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(selected)), 5);
    EXPECT_STREQ(selected, "third");
    // The same offsets counted in the text WM_GETTEXT gave.
    std::string all = text(edit_);
    // std::string::find on the WM_GETTEXT text gives the same 12 because that text also holds each
    // break as two characters, so offsets can move freely between the two.
    EXPECT_EQ(all.find("second"), 12u);
    select(edit_, 12, 18);
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("2nd"));
    EXPECT_EQ(text(edit_), "first line\r\n2nd line\r\nthird");
}

TEST_F(RichEditMessages, PositionInsideAParagraphEndMovesToItsStart) {
    // In "ab\r\ncd", index 3 sits between "\r" and "\n".
    setText("ab\r\ncd");
    select(edit_, 3, 3);
    EXPECT_EQ(selection(edit_).cpMin, 2);
    select(edit_, 1, 3);
    EXPECT_EQ(retest::range(selection(edit_)), "1-2");
}

struct SelCase {
    const char* what;
    WPARAM start;
    LPARAM end;
    const char* expected;
};

TEST_F(RichEditMessages, SetSelTakesTheEditFormsOfItsArguments) {
    // The cases run in order on one control. The minus-one case starts from the 3-11 selection
    // left by "past the end", so the caret lands at 11.
    const SelCase cases[] = {
        {"all", 0, -1, "0-11"},
        {"range", 2, 5, "2-5"},
        {"backwards", 5, 2, "2-5"},
        {"past the end", 3, 400, "3-11"},
        {"minus one removes the selection, keeping its end", static_cast<WPARAM>(-1), 0, "11-11"},
    };
    setText("hello world");
    for (const SelCase& c : cases) {
        SendMessage(edit_, EM_SETSEL, c.start, c.end);
        EXPECT_EQ(retest::range(selection(edit_)), c.expected) << c.what;
    }
    // The fixture's select helper accepts the same -1 end as EM_SETSEL.
    select(edit_, 0, -1);
    EXPECT_EQ(retest::range(selection(edit_)), "0-11");
    DWORD from = 0, to = 0;
    // The return packs start and end into the low and high words; the ends are also written
    // through the two pointers.
    EXPECT_EQ(SendMessage(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to)),
              MAKELRESULT(0, 11));
    EXPECT_EQ(to, 11u);
    // Eleven selected characters make the selection both text and more than one character.
    EXPECT_EQ(SendMessage(edit_, EM_SELECTIONTYPE, 0, 0), SEL_TEXT | SEL_MULTICHAR);
}

TEST_F(RichEditMessages, TextRangeCopiesAndTerminates) {
    // "ab\r\ncd" is 6 characters long, so ends beyond 6 are cut and starts beyond it yield
    // nothing.
    setText("ab\r\ncd");
    struct Case {
        const char* what;
        CHARRANGE range;
        LRESULT count;
        const char* text;
    };
    const Case cases[] = {
        {"middle over a paragraph end", {1, 5}, 4, "b\r\nc"},
        {"minus one runs to the end", {4, -1}, 2, "cd"},
        {"end past the text is cut", {4, 99}, 2, "cd"},
        {"start past the text", {9, 12}, 0, ""},
        {"reversed", {3, 1}, 0, ""},
        {"empty", {2, 2}, 0, ""},
    };
    for (const Case& c : cases) {
        char buffer[16];
        // The buffer is prefilled with 'x', so an empty expected string proves that a terminator
        // was written even when the count is 0.
        memset(buffer, 'x', sizeof buffer);
        TEXTRANGE range{c.range, buffer};
        EXPECT_EQ(SendMessage(edit_, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)), c.count) << c.what;
        EXPECT_STREQ(buffer, c.text) << c.what;
    }
}

TEST_F(RichEditMessages, FindTextHonoursCaseWordsAndTheRange) {
    // Offsets: "Cat" 0, "catalog" 4, "cat" 12, the break at 15-16, "CAT" 17, total 20. The "range
    // too short" case fails because the only "cat" near 13-15 starts at 12, before the range.
    setText("Cat catalog cat\r\nCAT");
    struct Case {
        const char* what;
        WPARAM flags;
        CHARRANGE range;
        const char* find;
        LRESULT at;
    };
    const Case cases[] = {
        {"first, any case", 0, {0, -1}, "cat", 0},
        {"case matters", FR_MATCHCASE, {0, -1}, "cat", 4},
        {"whole word", FR_WHOLEWORD | FR_MATCHCASE, {0, -1}, "cat", 12},
        {"from inside the range", 0, {1, -1}, "cat", 4},
        {"range too short", 0, {13, 15}, "cat", -1},
        {"after the paragraph end", FR_MATCHCASE, {0, -1}, "CAT", 17},
        {"across the paragraph end", 0, {0, -1}, "cat\r\nc", 12},
        {"missing", 0, {0, -1}, "dog", -1},
        {"empty text", 0, {0, -1}, "", -1},
    };
    for (const Case& c : cases) {
        FINDTEXT find{c.range, c.find};
        EXPECT_EQ(SendMessage(edit_, EM_FINDTEXT, c.flags, reinterpret_cast<LPARAM>(&find)), c.at) << c.what;
        // chrgText is preset to 7-7 so that a field left untouched would fail the check below.
        FINDTEXTEX ex{c.range, c.find, {7, 7}};
        EXPECT_EQ(SendMessage(edit_, EM_FINDTEXTEX, c.flags, reinterpret_cast<LPARAM>(&ex)), c.at) << c.what;
        // A found match spans at + strlen, so "cat\r\nc" found at 12 gives 12-18; a miss expects
        // -1 at both ends.
        LONG end = c.at < 0 ? -1 : static_cast<LONG>(c.at + static_cast<LONG>(strlen(c.find)));
        EXPECT_EQ(retest::range(ex.chrgText), retest::range(CHARRANGE{static_cast<LONG>(c.at), end})) << c.what;
    }
}

TEST_F(RichEditMessages, CharFormatOfTheSelectionAndOfMixedText) {
    setText("plain bold");
    select(edit_, 6, 10);
    // The size is in twips, 1/20 of a point, so 280 asks for 14 points.
    EXPECT_TRUE(retest::setCharFormat(edit_, SCF_SELECTION, CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE, CFE_BOLD,
                                      "Times New Roman", 280, RGB(200, 0, 0)));
    CHARFORMAT bold = retest::charFormat(edit_);
    EXPECT_EQ(bold.dwMask & (CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE),
              static_cast<DWORD>(CFM_BOLD | CFM_COLOR | CFM_SIZE | CFM_FACE));
    // CFE_AUTOCOLOR must be clear as well, or the control would draw in the default colour instead
    // of crTextColor.
    EXPECT_EQ(bold.dwEffects & (CFE_BOLD | CFE_AUTOCOLOR), static_cast<DWORD>(CFE_BOLD));
    EXPECT_EQ(bold.crTextColor, RGB(200, 0, 0));
    EXPECT_EQ(bold.yHeight, 280);
    EXPECT_STREQ(bold.szFaceName, "Times New Roman");

    // Index 3 to 8 covers "in bo" in "plain bold", half plain and half bold. Italic and underline
    // are off on both sides, so they stay in the mask.
    select(edit_, 3, 8); // over both looks: what differs leaves the mask
    CHARFORMAT mixed = retest::charFormat(edit_);
    EXPECT_FALSE(mixed.dwMask & CFM_BOLD);
    EXPECT_FALSE(mixed.dwMask & CFM_FACE);
    EXPECT_TRUE(mixed.dwMask & CFM_ITALIC);
    EXPECT_TRUE(mixed.dwMask & CFM_UNDERLINE);
    // The get message answers with the mask it filled in, and it must equal the mask already read.
    EXPECT_EQ(SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&mixed)),
              static_cast<LRESULT>(mixed.dwMask));
}

TEST_F(RichEditMessages, CharFormatRangesOfTheSetMessage) {
    struct Case {
        const char* what;
        WPARAM which;
        LONG from, to;
        const char* boldText; // the characters that end up bold
    };
    // In "one two", "two" runs from 4 to 7, so SCF_WORD with the caret at 5 widens the change to
    // that word. SCF_ALL ignores the 2-2 selection, and the space at 3 becomes bold too.
    const Case cases[] = {
        {"selection", SCF_SELECTION, 0, 3, "one"},
        {"word at the caret", SCF_SELECTION | SCF_WORD, 5, 5, "two"},
        {"everything", SCF_ALL, 2, 2, "one two"},
        {"empty selection changes only what is typed next", SCF_SELECTION, 3, 3, ""},
    };
    for (const Case& c : cases) {
        setText("one two");
        select(edit_, c.from, c.to);
        EXPECT_TRUE(retest::setCharFormat(edit_, c.which, CFM_BOLD, CFE_BOLD)) << c.what;
        std::string bold;
        // Probes each of the seven characters by selecting it alone and collects the ones whose
        // effects carry CFE_BOLD.
        for (LONG i = 0; i < 7; ++i) {
            select(edit_, i, i + 1);
            if (retest::charFormat(edit_).dwEffects & CFE_BOLD) bold += text(edit_)[static_cast<size_t>(i)];
        }
        EXPECT_EQ(bold, c.boldText) << c.what;
    }
}

TEST_F(RichEditMessages, TypedTextTakesTheFormatChosenForTheCaret) {
    setText("ab");
    // An empty selection at 1 makes the format apply only to what is typed there next.
    select(edit_, 1, 1);
    retest::setCharFormat(edit_, SCF_SELECTION, CFM_ITALIC, CFE_ITALIC);
    EXPECT_TRUE(retest::charFormat(edit_).dwEffects & CFE_ITALIC);
    SetFocus(edit_);
    typeText(edit_, "x");
    EXPECT_EQ(text(edit_), "axb");
    select(edit_, 1, 2);
    EXPECT_TRUE(retest::charFormat(edit_).dwEffects & CFE_ITALIC);
    // "b" moved to index 2 and keeps its plain look.
    select(edit_, 2, 3);
    EXPECT_FALSE(retest::charFormat(edit_).dwEffects & CFE_ITALIC);
}

TEST_F(RichEditMessages, FormatRecordsOfOtherSizesAreRefused) {
    setText("ab");
    select(edit_, 0, 2);
    CHARFORMAT cf{};
    // Any cbSize other than the record's own size is refused: a larger one here, and a smaller one
    // for PARAFORMAT below.
    cf.cbSize = sizeof cf + 24; // a later version's record
    cf.dwMask = CFM_BOLD;
    cf.dwEffects = CFE_BOLD;
    EXPECT_EQ(SendMessage(edit_, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)), 0);
    // The refused set must leave the text as it was.
    EXPECT_FALSE(retest::charFormat(edit_).dwEffects & CFE_BOLD);
    PARAFORMAT pf{};
    pf.cbSize = 10;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    EXPECT_EQ(SendMessage(edit_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)), 0);
}

TEST_F(RichEditMessages, DefaultFormatAndSetFontGiveTheLookOfNewText) {
    LOGFONT lf{};
    // A negative height asks for a character height of 16 pixels.
    lf.lfHeight = -16;
    lf.lfWeight = FW_BOLD;
    strcpy(lf.lfFaceName, "Arial");
    HFONT font = CreateFontIndirect(&lf);
    SendMessage(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(edit_, WM_GETFONT, 0, 0)), font);
    setText("text");
    CHARFORMAT cf = retest::charFormat(edit_, SCF_DEFAULT);
    EXPECT_STREQ(cf.szFaceName, "Arial");
    EXPECT_TRUE(cf.dwEffects & CFE_BOLD);
    // Heights come back in twips: 16 pixels × 1440 / pixels per inch, so at 96 dpi this is 240
    // twips, 12 points.
    EXPECT_EQ(cf.yHeight, MulDiv(16, 1440, GetDeviceCaps(GetDC(nullptr), LOGPIXELSY)));
    select(edit_, 0, 4);
    EXPECT_STREQ(retest::charFormat(edit_).szFaceName, "Arial");
    // The window goes first so the font is not deleted while the control still uses it.
    DestroyWindow(edit_);
    DeleteObject(font);
}

TEST_F(RichEditMessages, ParagraphAlignmentCoversTheSelectedParagraphs) {
    // "one" is 0-2, "two" 5-7, "three" 10-14; selecting 6-11 touches the second and third
    // paragraphs only.
    setText("one\r\ntwo\r\nthree");
    select(edit_, 6, 11); // from "two" into "three"
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_CENTER;
    EXPECT_TRUE(SendMessage(edit_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
    // The probes fall on one character in each of the three paragraphs: only the first stays
    // left-aligned.
    for (auto [at, align] : {std::pair{0, PFA_LEFT}, {5, PFA_CENTER}, {12, PFA_CENTER}}) {
        select(edit_, at, at);
        PARAFORMAT got{};
        got.cbSize = sizeof got;
        SendMessage(edit_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
        EXPECT_EQ(got.wAlignment, align) << at;
        EXPECT_TRUE(got.dwMask & PFM_ALIGNMENT);
    }
    // The range 0-6 spans a left and a centred paragraph, so alignment drops out of the mask.
    select(edit_, 0, 6);
    PARAFORMAT mixed{};
    mixed.cbSize = sizeof mixed;
    SendMessage(edit_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&mixed));
    EXPECT_FALSE(mixed.dwMask & PFM_ALIGNMENT);
}

TEST_F(RichEditMessages, SettingsAnswerWithTheirPreviousValue) {
    // The control starts with the system window colour. A nonzero wParam switches back to the
    // system colour and still answers with the previous colour, RGB(1, 2, 3).
    EXPECT_EQ(SendMessage(edit_, EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3)), static_cast<LRESULT>(GetSysColor(COLOR_WINDOW)));
    EXPECT_EQ(SendMessage(edit_, EM_SETBKGNDCOLOR, 1, 0), static_cast<LRESULT>(RGB(1, 2, 3)));
    EXPECT_EQ(SendMessage(edit_, EM_SETEVENTMASK, 0, ENM_CHANGE), ENM_NONE);
    EXPECT_EQ(SendMessage(edit_, EM_SETEVENTMASK, 0, ENM_NONE), ENM_CHANGE);
    EXPECT_EQ(SendMessage(edit_, EM_GETEVENTMASK, 0, 0), ENM_NONE);
}

TEST_F(RichEditMessages, OptionsCombineByTheirOperation) {
    struct Case {
        WPARAM op;
        LPARAM value;
        LRESULT options;
    };
    // Each case starts from the options the previous one left. AND keeps NOHIDESEL and SAVESEL
    // from the three set so far, XOR then clears NOHIDESEL, and OR adds READONLY to what remains.
    const Case cases[] = {
        {ECOOP_SET, ECO_AUTOVSCROLL | ECO_NOHIDESEL, ECO_AUTOVSCROLL | ECO_NOHIDESEL},
        {ECOOP_OR, ECO_SAVESEL, ECO_AUTOVSCROLL | ECO_NOHIDESEL | ECO_SAVESEL},
        {ECOOP_AND, ECO_SAVESEL | ECO_NOHIDESEL, ECO_NOHIDESEL | ECO_SAVESEL},
        {ECOOP_XOR, ECO_NOHIDESEL, ECO_SAVESEL},
        {ECOOP_OR, ECO_READONLY, ECO_SAVESEL | ECO_READONLY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SendMessage(edit_, EM_SETOPTIONS, c.op, c.value), c.options) << c.op;
        EXPECT_EQ(SendMessage(edit_, EM_GETOPTIONS, 0, 0), c.options) << c.op;
    }
    // The read-only option also shows up as the ES_READONLY style bit and makes typed keys do
    // nothing.
    EXPECT_TRUE(GetWindowLong(edit_, GWL_STYLE) & ES_READONLY);
    SetFocus(edit_);
    typeText(edit_, "no");
    EXPECT_EQ(text(edit_), "");
}

TEST_F(RichEditMessages, LimitCutsTypedAndReplacedText) {
    SendMessage(edit_, EM_EXLIMITTEXT, 0, 5);
    EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 5);
    // The replacement is cut to the limit of 5 characters, and then one more typed character is
    // refused.
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("abcdefgh"));
    EXPECT_EQ(text(edit_), "abcde");
    SetFocus(edit_);
    typeText(edit_, "x");
    EXPECT_EQ(text(edit_), "abcde");
    // A paragraph end is never cut in half.
    setText("");
    SendMessage(edit_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("abcd\r\nef"));
    EXPECT_EQ(text(edit_), "abcd");
    // A limit of 0 restores the default of 65536.
    SendMessage(edit_, EM_EXLIMITTEXT, 0, 0);
    EXPECT_EQ(SendMessage(edit_, EM_GETLIMITTEXT, 0, 0), 65536);
}

TEST_F(RichEditMessages, UndoTakesBackTheLastChangeAndRedoesIt) {
    setText("hello");
    // Setting the text leaves nothing to undo.
    EXPECT_FALSE(SendMessage(edit_, EM_CANUNDO, 0, 0));
    select(edit_, 5, 5);
    // TRUE in wParam makes the replacement undoable.
    SendMessage(edit_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(" world"));
    EXPECT_TRUE(SendMessage(edit_, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(edit_, WM_UNDO, 0, 0));
    EXPECT_EQ(text(edit_), "hello");
    // A second undo takes back the undo itself, which restores " world".
    SendMessage(edit_, EM_UNDO, 0, 0);
    EXPECT_EQ(text(edit_), "hello world");
    SendMessage(edit_, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_FALSE(SendMessage(edit_, EM_CANUNDO, 0, 0));
}

TEST_F(RichEditMessages, CutCopyPasteAndClear) {
    setText("one two");
    select(edit_, 0, 4);
    // Cutting 0-4 removes "one " and puts it on the clipboard.
    SendMessage(edit_, WM_CUT, 0, 0);
    EXPECT_EQ(text(edit_), "two");
    EXPECT_TRUE(SendMessage(edit_, EM_CANPASTE, 0, 0));
    select(edit_, 3, 3);
    SendMessage(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(text(edit_), "twoone ");
    select(edit_, 0, 3);
    SendMessage(edit_, WM_COPY, 0, 0);
    // WM_CLEAR deletes "two" without touching the clipboard, so the next paste brings back "two",
    // not "one ".
    SendMessage(edit_, WM_CLEAR, 0, 0);
    EXPECT_EQ(text(edit_), "one ");
    select(edit_, 0, 0);
    SendMessage(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(text(edit_), "twoone ");
}

std::string clipboardBytes(UINT format) {
    // Returns an empty string when the clipboard cannot be opened or holds no data in that format,
    // so callers cannot tell those cases from empty data.
    std::string out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE block = GetClipboardData(format)) {
        const char* bytes = static_cast<const char*>(GlobalLock(block));
        // strnlen is bounded by the block size because a block need not end in a zero byte.
        out.assign(bytes, strnlen(bytes, GlobalSize(block)));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return out;
}

void putOnClipboard(UINT format, const std::string& bytes) {
    // A failed assertion here returns from this helper only; the calling test goes on.
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Emptying first leaves only this one format on the clipboard, so later pastes cannot pick up
    // an older format.
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    memcpy(GlobalLock(block), bytes.c_str(), bytes.size() + 1);
    GlobalUnlock(block);
    // Once SetClipboardData succeeds the block belongs to the system and must not be freed here.
    SetClipboardData(format, block);
    CloseClipboard();
}

TEST_F(RichEditMessages, CopyPutsTextAndRichTextOnTheClipboard) {
    setText("plain bold");
    select(edit_, 6, 10);
    retest::setCharFormat(edit_, SCF_SELECTION, CFM_BOLD, CFE_BOLD);
    // Indexes 4-10 select "n bold": "n " plain, "bold" bold.
    select(edit_, 4, 10);
    SendMessage(edit_, WM_COPY, 0, 0);
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_EQ(clipboardBytes(CF_TEXT), "n bold");
    // rfind at position 0 is a starts-with test for the RTF header.
    EXPECT_EQ(clipboardBytes(rtf).rfind("{\\rtf1", 0), 0u);
    EXPECT_EQ(GetClipboardOwner(), edit_);
    // Pasted into another rich edit, the looks come along.
    HWND other = make(RICHEDIT_CLASS, ES_MULTILINE, "", 101, 10, 220, 300, 60);
    SendMessage(other, WM_PASTE, 0, 0);
    EXPECT_EQ(text(other), "n bold");
    select(other, 0, 2);
    // The two plain characters arrive plain and the four bold ones arrive bold, so the looks came
    // through the rich text format rather than plain text.
    EXPECT_FALSE(retest::charFormat(other).dwEffects & CFE_BOLD);
    select(other, 2, 6);
    EXPECT_TRUE(retest::charFormat(other).dwEffects & CFE_BOLD);
}

TEST_F(RichEditMessages, PasteTakesRichTextBeforeText) {
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    putOnClipboard(rtf, "{\\rtf1 {\\i slanted}\\par next}");
    // A zero format asks whether anything pasteable is there; the named RTF format is accepted as
    // well, and a bitmap is not.
    EXPECT_TRUE(SendMessage(edit_, EM_CANPASTE, 0, 0));
    EXPECT_TRUE(SendMessage(edit_, EM_CANPASTE, rtf, 0));
    EXPECT_FALSE(SendMessage(edit_, EM_CANPASTE, CF_BITMAP, 0));
    SendMessage(edit_, WM_PASTE, 0, 0);
    // The RTF \par becomes the two-character paragraph end.
    EXPECT_EQ(text(edit_), "slanted\r\nnext");
    select(edit_, 0, 3);
    EXPECT_TRUE(retest::charFormat(edit_).dwEffects & CFE_ITALIC);
    // A single-line control takes the first line.
    HWND line = make(RICHEDIT_CLASS, 0, "", 101, 10, 220, 300, 24);
    SendMessage(line, WM_PASTE, 0, 0);
    EXPECT_EQ(text(line), "slanted");
    // Replacing the clipboard drops the rich text, and the lone "\n" of plain text becomes "\r\n".
    putOnClipboard(CF_TEXT, "just\ntext");
    setText("");
    SendMessage(edit_, WM_PASTE, 0, 0);
    EXPECT_EQ(text(edit_), "just\r\ntext");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // With the clipboard emptied there is nothing left to paste.
    EXPECT_FALSE(SendMessage(edit_, EM_CANPASTE, 0, 0));
}

TEST_F(RichEditMessages, TypingEditsAndDeletesParagraphEndsWhole) {
    SetFocus(edit_);
    typeText(edit_, "ab");
    // Return inserts the whole two-character paragraph end.
    typeKey(edit_, VK_RETURN, "\r");
    typeText(edit_, "c");
    EXPECT_EQ(text(edit_), "ab\r\nc");
    typeKey(edit_, VK_BACK, "\b");
    // The first backspace removes "c"; the second removes "\r\n" in one step.
    typeKey(edit_, VK_BACK, "\b");
    EXPECT_EQ(text(edit_), "ab");
    typeKey(edit_, VK_LEFT);
    // Left puts the caret between "a" and "b", and Delete removes "b".
    typeKey(edit_, VK_DELETE);
    EXPECT_EQ(text(edit_), "a");
}

TEST_F(RichEditMessages, ScrollingFollowsTheCaretByLines) {
    std::string many;
    // Forty lines that each end in "\r\n" give 41 lines, the last one empty.
    for (int i = 0; i < 40; ++i) many += "line " + std::to_string(i) + "\r\n";
    setText(many.c_str());
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    select(edit_, -1, -1);
    select(edit_, static_cast<LONG>(many.size()), static_cast<LONG>(many.size()));
    SendMessage(edit_, EM_SCROLLCARET, 0, 0);
    LRESULT first = SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0);
    // The caret at the text end is scrolled into view, which must push the first visible line past
    // 20.
    EXPECT_GT(first, 20);
    SendMessage(edit_, EM_LINESCROLL, 0, -5);
    EXPECT_EQ(SendMessage(edit_, EM_GETFIRSTVISIBLELINE, 0, 0), first - 5);
    SCROLLINFO bar{sizeof bar, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(edit_, SB_VERT, &bar));
    // The scroll bar range and position are kept in lines, matching the line numbers the messages
    // use.
    EXPECT_EQ(bar.nMax, SendMessage(edit_, EM_GETLINECOUNT, 0, 0) - 1) << "the bar spans every line";
    EXPECT_EQ(bar.nPos, first - 5) << "and shows the first visible one";
    POINTL top{};
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&top),
                SendMessage(edit_, EM_LINEINDEX, first - 5, 0));
    // The start of the first visible line sits within two pixels of the top edge.
    EXPECT_LE(top.y, 2);
}

TEST_F(RichEditMessages, LongLinesWrapAtSpacesToTheWidth) {
    setText("a few words that will not fit on one line of this narrow rich edit control at all");
    EXPECT_GT(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);
    LRESULT second = SendMessage(edit_, EM_LINEINDEX, 1, 0);
    // The character just before the second line's start is a space, so the break falls after a
    // space and not inside a word.
    EXPECT_EQ(text(edit_)[static_cast<size_t>(second) - 1], ' ');
    SendMessage(edit_, EM_SETTARGETDEVICE, 0, 1); // no wrapping
    EXPECT_EQ(SendMessage(edit_, EM_GETLINECOUNT, 0, 0), 1);
}

// One key press from a collapsed caret, with optional Shift and Control held around it, and the
// selection expected after it.
struct KeyCase {
    const char* what;
    LONG caret;         // where the caret starts
    int vk;
    bool shift;
    bool control;
    const char* result; // the selection after the key
};

// Keys move over a paragraph end in one step and select with Shift.
TEST_F(RichEditMessages, KeysMoveAndSelectByCharactersWordsAndLines) {
    // Offsets in "one\r\ntwo three": the break is 3-4, "two" is 5-7, the space 8, "three" 9-13,
    // and the end 14. Down from 1 keeps column 1 and lands at 6.
    const KeyCase cases[] = {
        {"right over a paragraph end", 3, VK_RIGHT, false, false, "5-5"},
        {"left over a paragraph end", 5, VK_LEFT, false, false, "3-3"},
        {"shift right selects", 0, VK_RIGHT, true, false, "0-1"},
        {"control right skips a word and its space", 5, VK_RIGHT, false, true, "9-9"},
        {"control right at a paragraph end steps over it", 3, VK_RIGHT, false, true, "5-5"},
        {"control left at a paragraph start steps back over it", 5, VK_LEFT, false, true, "3-3"},
        {"control left goes to the word start", 7, VK_LEFT, false, true, "5-5"},
        {"home goes to the line start", 7, VK_HOME, false, false, "5-5"},
        {"end goes to the line end", 5, VK_END, false, false, "14-14"},
        {"end of the first line stops before its paragraph end", 1, VK_END, false, false, "3-3"},
        {"control end goes to the text end", 0, VK_END, false, true, "14-14"},
        {"down keeps the column", 1, VK_DOWN, false, false, "6-6"},
        {"up from the first line stays", 1, VK_UP, false, false, "1-1"},
    };
    setText("one\r\ntwo three");
    SetFocus(edit_);
    for (const KeyCase& c : cases) {
        // Each case starts from a collapsed caret, so the Shift case extends from a known anchor.
        select(edit_, c.caret, c.caret);
        // Modifiers go down and are pumped before the key, then are released in reverse order and
        // pumped again, so the key sees them held and the next case starts with none held.
        if (c.shift) VekTestInjectKey(edit_, VK_SHIFT, TRUE, nullptr);
        if (c.control) VekTestInjectKey(edit_, VK_CONTROL, TRUE, nullptr);
        pump();
        typeKey(edit_, c.vk);
        if (c.control) VekTestInjectKey(edit_, VK_CONTROL, FALSE, nullptr);
        if (c.shift) VekTestInjectKey(edit_, VK_SHIFT, FALSE, nullptr);
        pump();
        EXPECT_EQ(retest::range(selection(edit_)), c.result) << c.what;
    }
}

TEST_F(RichEditMessages, MouseSelectsWithClicksDragsAndDoubleClicks) {
    setText("alpha beta gamma");
    // Screen positions of "b", "t" and "g" in "alpha beta gamma", at offsets 6, 8 and 11.
    POINTL b{}, t{}, g{};
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&b), 6);
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&t), 8);
    SendMessage(edit_, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&g), 11);
    // y is four pixels below the top of the line, so every hit lands inside it, and one pixel
    // right of a character's left edge selects that character's own index.
    int y = b.y + 4;
    ctltest::click(edit_, g.x + 1, y);
    EXPECT_EQ(retest::range(selection(edit_)), "11-11");
    // Pressed far from the last click, so it is no double click.
    VekTestInjectMouse(edit_, WM_LBUTTONDOWN, b.x + 1, y);
    VekTestInjectMouse(edit_, WM_MOUSEMOVE, t.x + 1, y);
    VekTestInjectMouse(edit_, WM_LBUTTONUP, t.x + 1, y);
    pump();
    EXPECT_EQ(retest::range(selection(edit_)), "6-8");
    // The double click falls inside "beta" and is expected to select 6-11.
    SendMessage(edit_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(b.x + 3, y));
    EXPECT_EQ(retest::range(selection(edit_)), "6-11") << "the word and the space after it";
}

} // namespace
