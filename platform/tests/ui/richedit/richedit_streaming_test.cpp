// EM_STREAMIN and EM_STREAMOUT: the control picks the block size and calls the application's
// callback until it gives 0 bytes, stops on an error (kept in dwError), and reads and writes text
// and RTF, the whole document or only the selection.
#include "support/richedit_fixture.h"

#include <string>

namespace {

using retest::RichEditTest;
using retest::select;
using retest::StreamData;
using retest::streamIn;
using retest::streamOut;
using retest::text;

// Fixture for the single tests; it adds nothing to RichEditTest, so edit_, setText, make and the
// stream helpers all come from there.
class RichEditStreaming : public RichEditTest {};

struct BlockCase {
    const char* what;
    // kBlocks pairs 0 with the case called whole blocks, while 1 and 7 cap each callback call at
    // that many bytes.
    LONG block; // what the callback hands over per call at most
};

// Each TEST_P below runs once for every entry of kBlocks.
class RichEditStreamBlocks : public RichEditTest, public ::testing::WithParamInterface<BlockCase> {};

const BlockCase kBlocks[] = {{"one byte at a time", 1}, {"seven bytes", 7}, {"whole blocks", 0}};

// info.index indexes this array directly, so it must keep the same order and length as kBlocks.
std::string blockName(const ::testing::TestParamInfo<BlockCase>& info) {
    const char* names[] = {"OneByteAtATime", "SevenBytes", "WholeBlocks"};
    return names[info.index];
}

TEST_P(RichEditStreamBlocks, TextComesInWhole) {
    std::string data = "first line\nsecond line\r\n";
    for (int i = 0; i < 600; ++i) data += "more text ";
    StreamData stream{data, 0, GetParam().block};
    auto result = streamIn(edit_, SF_TEXT, stream);
    // The header is 24 bytes (11 for "first line\n", 13 for "second line\r\n"), followed by 6000
    // bytes of filler. Only the lone "\n" becomes "\r\n", so expected is 6025 bytes, and that
    // count is also what EM_STREAMIN must answer.
    std::string expected = "first line\r\nsecond line\r\n" + data.substr(24);
    EXPECT_EQ(text(edit_), expected);
    EXPECT_EQ(result.result, static_cast<LRESULT>(expected.size()));
    EXPECT_EQ(result.error, 0u);
    // The control asks for blocks of its own size every time.
    for (LONG size : stream.offered) EXPECT_EQ(size, stream.offered.front());
    // Whatever cap the callback applies, every request must be for the control's own block size,
    // at least 1024 bytes.
    EXPECT_GE(stream.offered.front(), 1024);
}

TEST_P(RichEditStreamBlocks, RtfComesInWithItsLooks) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                      "\\pard\\f0\\fs20 plain \\b bold\\b0\\par\\pard\\qc\\cf1 red\\par}";
    auto result = streamIn(edit_, SF_RTF, rtf, GetParam().block);
    EXPECT_EQ(text(edit_), "plain bold\r\nred");
    // 15 is "plain bold\r\nred"; the final \par ends the text and adds no characters.
    EXPECT_EQ(result.result, 15);
    // Characters 6 to 9 are "bold", where \b is on, \fs20 (20 half-points) gives 200 twips, and
    // \f0 maps to Arial through the font table.
    select(edit_, 6, 10);
    CHARFORMAT bold = retest::charFormat(edit_);
    EXPECT_TRUE(bold.dwEffects & CFE_BOLD);
    EXPECT_STREQ(bold.szFaceName, "Arial");
    EXPECT_EQ(bold.yHeight, 200);
    // Characters 12 to 14 are "red", in the \qc paragraph with \cf1, which is colour table entry
    // 1.
    select(edit_, 12, 15);
    EXPECT_EQ(retest::charFormat(edit_).crTextColor, RGB(255, 0, 0));
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    SendMessage(edit_, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_CENTER);
}

TEST_P(RichEditStreamBlocks, OutGoesWholeInBlocksTheCallbackTakes) {
    std::string long_text;
    for (int i = 0; i < 500; ++i) long_text += "line " + std::to_string(i) + "\r\n";
    setText(long_text.c_str());
    EXPECT_EQ(streamOut(edit_, SF_TEXT, GetParam().block), long_text);
    std::string rtf = streamOut(edit_, SF_RTF, GetParam().block);
    // rfind with position 0 checks that the stream starts with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
    HWND other = make(RICHEDIT_CLASS, ES_MULTILINE, "", 101);
    streamIn(other, SF_RTF, rtf);
    // long_text ends with "\r\n", and reading drops a file's last paragraph mark, so the RTF
    // written must carry the extra mark for this to match.
    EXPECT_EQ(text(other), long_text);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RichEditStreamBlocks, ::testing::ValuesIn(kBlocks), blockName);

TEST_F(RichEditStreaming, OutAnswersWithTheBytesWritten) {
    setText("abc\r\ndef");
    StreamData stream;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&stream), 0, retest::writeCallback};
    // EM_STREAMOUT answers with the bytes handed to the callback: 3 + 2 + 3 = 8.
    EXPECT_EQ(SendMessage(edit_, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&es)), 8);
    EXPECT_EQ(stream.data, "abc\r\ndef");
}

TEST_F(RichEditStreaming, RtfWrittenHereReadsBackWithEveryLook) {
    setText("one two three\r\nfour");
    select(edit_, 0, 3);
    // "one" (0 to 2) becomes bold Courier New at 360 twips; "two" (4 to 6) becomes italic,
    // underlined and green; "three" (8 to 12) becomes struck out and protected.
    retest::setCharFormat(edit_, SCF_SELECTION, CFM_BOLD | CFM_FACE | CFM_SIZE, CFE_BOLD, "Courier New", 360);
    select(edit_, 4, 7);
    retest::setCharFormat(edit_, SCF_SELECTION, CFM_ITALIC | CFM_UNDERLINE | CFM_COLOR, CFE_ITALIC | CFE_UNDERLINE,
                          nullptr, 0, RGB(0, 128, 0));
    select(edit_, 8, 13);
    retest::setCharFormat(edit_, SCF_SELECTION, CFM_STRIKEOUT | CFM_PROTECTED, CFE_STRIKEOUT | CFE_PROTECTED);
    // A caret at 16 lies in the second paragraph, "four", which is right-aligned.
    select(edit_, 16, 16);
    PARAFORMAT pf{};
    pf.cbSize = sizeof pf;
    pf.dwMask = PFM_ALIGNMENT;
    pf.wAlignment = PFA_RIGHT;
    SendMessage(edit_, EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));

    std::string rtf = streamOut(edit_, SF_RTF);
    HWND other = make(RICHEDIT_CLASS, ES_MULTILINE, "", 101, 10, 220, 300, 100);
    streamIn(other, SF_RTF, rtf);
    EXPECT_EQ(text(other), "one two three\r\nfour") << rtf;
    // The probes are the first character of each formatted run, 13 (the paragraph mark after
    // "three") and 16 (the plain text in "four").
    for (LONG at : {0, 4, 8, 13, 16}) {
        select(edit_, at, at + 1);
        select(other, at, at + 1);
        CHARFORMAT a = retest::charFormat(edit_);
        CHARFORMAT b = retest::charFormat(other);
        EXPECT_EQ(a.dwEffects, b.dwEffects) << at;
        EXPECT_EQ(a.yHeight, b.yHeight) << at;
        EXPECT_STREQ(a.szFaceName, b.szFaceName) << at;
        // Colour is compared only when the original has an explicit colour, because an auto colour
        // carries no fixed crTextColor.
        if (!(a.dwEffects & CFE_AUTOCOLOR)) {
            EXPECT_EQ(a.crTextColor, b.crTextColor) << at;
        }
    }
    select(other, 16, 16);
    PARAFORMAT got{};
    got.cbSize = sizeof got;
    SendMessage(other, EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.wAlignment, PFA_RIGHT);
}

TEST_F(RichEditStreaming, SelectionIsReplacedOrWrittenAlone) {
    setText("keep [old] keep");
    select(edit_, 5, 10);
    streamIn(edit_, SF_TEXT | SFF_SELECTION, "new");
    EXPECT_EQ(text(edit_), "keep new keep");
    // "[old]" (5 to 10) is replaced by three characters, so the caret ends at 5 + 3 = 8.
    EXPECT_EQ(retest::range(retest::selection(edit_)), "8-8");
    select(edit_, 5, 8);
    EXPECT_EQ(streamOut(edit_, SF_TEXT | SFF_SELECTION), "new");
    std::string rtf = streamOut(edit_, SF_RTF | SFF_SELECTION);
    EXPECT_EQ(rtf.find("\\par\r"), std::string::npos) << "a selection inside a paragraph ends without a mark";
    select(edit_, 0, 4);
    streamIn(edit_, SF_RTF | SFF_SELECTION, "{\\rtf1 \\b KEPT\\par}");
    // Replacing "keep" keeps the RTF's \par, because the paragraph mark does not fall at the end
    // of the document.
    EXPECT_EQ(text(edit_), "KEPT\r\n new keep") << "a paragraph end inside the text stays";
}

TEST_F(RichEditStreaming, LastParagraphMarkOfAFileIsTheTextsEnd) {
    streamIn(edit_, SF_RTF, "{\\rtf1 one\\par two\\par}");
    EXPECT_EQ(text(edit_), "one\r\ntwo");
    select(edit_, -1, -1);
    // Offset 8 is the end of "one\r\ntwo". The leading \par opens a new paragraph, and the
    // trailing one is dropped again as the text's end.
    select(edit_, 8, 8);
    streamIn(edit_, SF_RTF | SFF_SELECTION, "{\\rtf1 \\par three\\par}");
    EXPECT_EQ(text(edit_), "one\r\ntwo\r\nthree");
}

TEST_F(RichEditStreaming, ReadingStopsAtTheEndOfTheRtf) {
    // The header and groups take exactly 12 bytes. With one byte per call, done shows that no byte
    // of the 5000 x's was requested.
    StreamData stream{"{\\rtf1 {a}b}" + std::string(5000, 'x'), 0, 1};
    streamIn(edit_, SF_RTF, stream);
    // Group braces add no text, so only "a" and "b" remain.
    EXPECT_EQ(text(edit_), "ab");
    EXPECT_EQ(stream.done, 12u);
}

TEST_F(RichEditStreaming, DataThatIsNotRtfComesInAsText) {
    auto result = streamIn(edit_, SF_RTF, "just text\nhere");
    EXPECT_EQ(text(edit_), "just text\r\nhere");
    EXPECT_EQ(result.error, 0u);
}

TEST_F(RichEditStreaming, DamagedRtfKeepsItsTextAndSaysSo) {
    // An unclosed group keeps what was read and sets dwError to ERROR_INVALID_DATA.
    auto truncated = streamIn(edit_, SF_RTF, "{\\rtf1 kept {\\b bold");
    EXPECT_EQ(text(edit_), "kept bold");
    EXPECT_EQ(truncated.error, static_cast<DWORD>(ERROR_INVALID_DATA));
    // Each whole-document stream replaces the earlier text. Here 100000 nested braces after "deep"
    // must also stop with ERROR_INVALID_DATA and keep "deep".
    auto deep = streamIn(edit_, SF_RTF, "{\\rtf1 deep" + std::string(100000, '{'));
    EXPECT_EQ(text(edit_), "deep");
    EXPECT_EQ(deep.error, static_cast<DWORD>(ERROR_INVALID_DATA));
}

TEST_F(RichEditStreaming, CallbackErrorStopsTheStream) {
    setText("before");
    // Two bytes per call, with the third call failing: calls 1 and 2 supply "ab" and "cd", and the
    // error value 77 must reach dwError.
    StreamData in{"abcdefgh", 0, 2};
    in.failAt = 3;
    auto result = streamIn(edit_, SF_TEXT, in);
    EXPECT_EQ(result.error, 77u);
    EXPECT_EQ(in.calls, 3);
    EXPECT_EQ(text(edit_), "abcd") << "what came before the error is kept";

    setText(std::string(10000, 'z').c_str());
    StreamData out;
    out.failAt = 2;
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&out), 0, retest::writeCallback};
    LRESULT written = SendMessage(edit_, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&es));
    EXPECT_EQ(es.dwError, 77u);
    EXPECT_EQ(out.calls, 2);
    // The return value counts only the bytes the callback accepted before its second call failed.
    EXPECT_EQ(written, static_cast<LRESULT>(out.data.size()));
}

TEST_F(RichEditStreaming, MissingStreamOrCallbackDoesNothing) {
    setText("stay");
    // Both a null lParam and an EDITSTREAM without a callback answer 0 and leave the text alone.
    EXPECT_EQ(SendMessage(edit_, EM_STREAMIN, SF_TEXT, 0), 0);
    EDITSTREAM none{0, 0, nullptr};
    EXPECT_EQ(SendMessage(edit_, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(SendMessage(edit_, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&none)), 0);
    EXPECT_EQ(text(edit_), "stay");
}

TEST_F(RichEditStreaming, TextTakesTheLookChosenForTheWholeControl) {
    // How a plain-text file is shown: the face chosen for everything first, then the text.
    retest::setCharFormat(edit_, SCF_ALL, CFM_FACE | CFM_COLOR | CFM_BOLD, 0, "Fixedsys", 0, RGB(0, 0, 0));
    streamIn(edit_, SF_TEXT | SFF_SELECTION, "notes\nmore");
    // Selecting 0 to -1 covers the whole text. CFM_FACE staying in dwMask means one face spans all
    // of it.
    select(edit_, 0, -1);
    CHARFORMAT cf = retest::charFormat(edit_);
    EXPECT_STREQ(cf.szFaceName, "Fixedsys");
    EXPECT_TRUE(cf.dwMask & CFM_FACE);
    EXPECT_EQ(text(edit_), "notes\r\nmore");
}

TEST_F(RichEditStreaming, InputStopsAtTheTextLimit) {
    auto result = streamIn(edit_, SF_TEXT, std::string(40000, 'a'));
    // With no limit set, 32767 characters are taken and the rest of the 40000 is dropped.
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXTLENGTH, 0, 0), 32767);
    EXPECT_EQ(result.result, 32767);
    // After the limit is raised to 100000, the second stream replaces the text and all 40000
    // characters fit.
    SendMessage(edit_, EM_EXLIMITTEXT, 0, 100000);
    streamIn(edit_, SF_TEXT, std::string(40000, 'a'));
    EXPECT_EQ(SendMessage(edit_, WM_GETTEXTLENGTH, 0, 0), 40000);
}

} // namespace
