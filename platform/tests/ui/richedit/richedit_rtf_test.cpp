// The RTF reader and writer on their own: what a file reads as (text, runs, effects, paragraph
// alignment), what malformed files keep, and that what we write reads back the same.
#include "ui/richedit/rtf.h"

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform::ui::richedit;

// One run as "{Face 12 bius #rrggbb}text", paragraph marks as "|": the whole result on one line.
std::string describe(const RichText& text) {
    // Heights are in twentieths of a point (240 is 12 points); any remainder is shown as ".5", so
    // 250 gives "12.5".
    std::string out;
    for (const Run& run : text.runs) {
        const CharFormat& f = run.format;
        out += "{" + f.face + " " + std::to_string(f.height / 20);
        if (f.height % 20) out += ".5";
        std::string flags;
        if (f.effects & kBold) flags += 'b';
        if (f.effects & kItalic) flags += 'i';
        if (f.effects & kUnderline) flags += 'u';
        if (f.effects & kStrikeOut) flags += 's';
        if (f.effects & kProtected) flags += 'p';
        if (!flags.empty()) out += " " + flags;
        // Colour shows only when not automatic; COLORREF keeps red in the low byte, so 0x0000FF
        // prints as "#ff0000".
        if (!(f.effects & kAutoColor)) {
            char hex[16];
            snprintf(hex, sizeof hex, " #%02x%02x%02x", f.color & 0xFF, (f.color >> 8) & 0xFF,
                     (f.color >> 16) & 0xFF);
            out += hex;
        }
        if (f.offset) out += " ^" + std::to_string(f.offset);
        // Runs are not merged: each run, even an empty one, prints its own braces.
        out += "}";
        for (size_t i = 0; i < run.text.size(); ++i) {
            // Only the pair "\r\n" becomes '|', skipping the '\n'; a lone '\r' or '\n' is copied
            // as it is.
            if (run.text.compare(i, 2, "\r\n") == 0) {
                out += '|';
                ++i;
            } else {
                out += run.text[i];
            }
        }
    }
    return out;
}

// Paragraph alignments as letters: L, C, R.
std::string alignments(const RichText& text) {
    std::string out;
    // Any alignment other than Center or Right prints as L.
    for (Alignment a : text.paragraphs)
        out += a == Alignment::Center ? 'C' : a == Alignment::Right ? 'R' : 'L';
    return out;
}

// One reader expectation; the defaults stand for a single left-aligned paragraph read without
// error.
struct ReadCase {
    const char* what;
    std::string rtf;
    std::string runs; // describe() of the result
    std::string align = "L";
    RtfStatus status = RtfStatus::Ok;
};

// gtest prints a parameter with this in failure messages and test listings instead of a byte dump.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

// Font 0 (Arial) is the default; colour 0 is the empty automatic entry, 1 red and 2 blue. Cases
// append their text and the closing brace.
const std::string kHeader =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

// A document as a common Windows word processor of the rich edit family saves it.
const std::string kWordPadFile =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
    "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
    "{\\*\\generator Msftedit 5.41.15.1507;}\\viewkind4\\uc1\\pard\\f0\\fs20 Plain \\b bold\\b0  "
    "\\i italic\\i0\\par\r\n\\pard\\qc\\cf1\\ul centred red\\ulnone\\cf0\\par\r\n"
    "\\pard\\qr\\f1\\fs28\\cf2 right\\cf0\\f0\\fs20\\par\r\n}\r\n";

// The shape of a full word processor's file: style sheet, lists, revision tables, document
// information, fields and paragraph properties on every paragraph.
const std::string kWordFile =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch0"
    "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New "
    "Roman;}"
    "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2{\\*\\panose 020b0604020202020204}Calibri{\\*\\falt "
    "Arial};}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green128\\blue0;}"
    "{\\*\\defchp \\f37\\fs22 }{\\stylesheet{\\ql \\li0\\ri0 \\f37\\fs22 \\snext0 Normal;}"
    "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 "
    "?;}}}}"
    "{\\*\\rsidtbl \\rsid1234\\rsid5678}{\\info{\\title Report}{\\author Someone}"
    "{\\creatim\\yr2001\\mo1\\dy1}}\\paperw12240\\margl1440 \\sectd \\linex0\\endnhere"
    "\\pard\\plain \\ltrpar\\ql \\li0\\ri0\\widctlpar\\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 "
    "\\f37\\fs22\\insrsid1234 "
    "Caf\\'e9 {\\rtlch\\fcs1 \\ab\\af0 \\ltrch\\fcs0 \\b\\cf2\\insrsid1234 green}"
    "{\\field{\\*\\fldinst HYPERLINK \"http://example.org\"}{\\fldrslt link}}\\par"
    "\\pard \\ltrpar\\qc \\f37\\fs22 {\\*\\bkmkstart here}centre{\\*\\bkmkend here}\\par }";

const ReadCase kReadCases[] = {
    {"plain text in the default size", "{\\rtf1 Hello}", "{MS Sans Serif 12}Hello"},
    {"default font from the font table", kHeader + "Hi}", "{Arial 12}Hi"},
    {"font switch and size", kHeader + "\\f1\\fs20 Times\\f0\\fs36  Arial}",
     "{Times New Roman 10}Times{Arial 18} Arial"},
    {"colour table with an automatic first entry", kHeader + "a\\cf1 b\\cf2 c\\cf0 d}",
     "{Arial 12}a{Arial 12 #ff0000}b{Arial 12 #0000ff}c{Arial 12}d"},
    {"effects switch on and off",
     kHeader + "\\b B\\b0 \\i I\\i0 \\ul U\\ulnone \\strike S\\strike0  x}",
     "{Arial 12 b}B{Arial 12 i}I{Arial 12 u}U{Arial 12 s}S{Arial 12} x"},
    {"underline variants", kHeader + "\\uldb a\\ul0 b\\ulw c}",
     "{Arial 12 u}a{Arial 12}b{Arial 12 u}c"},
    {"groups restore the format", kHeader + "a{\\b\\cf1 b{\\i c}}d}",
     "{Arial 12}a{Arial 12 b #ff0000}b{Arial 12 bi #ff0000}c{Arial 12}d"},
    {"plain resets the format", kHeader + "\\f1\\b\\fs40 a\\plain b}",
     "{Times New Roman 20 b}a{Arial 12}b"},
    {"paragraphs and alignment",
     kHeader + "left\\par\\qc centre\\par\\pard\\qr right\\par\\pard last}",
     "{Arial 12}left|centre|right|last", "LCRL"},
    {"alignment stays until pard", kHeader + "\\qc a\\par b}", "{Arial 12}a|b", "CC"},
    {"line breaks, tabs and typographic words",
     kHeader + "a\\line b\\tab c\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet}",
     "{Arial 12}a|b\tc\x97\x96\x91\x92\x93\x94\x95", "LL"},
    {"escaped braces and backslash", kHeader + "\\{a\\}\\\\}", "{Arial 12}{a}\\"},
    {"code page bytes", kHeader + "caf\\'e9 \\'80 \\'9f}", "{Arial 12}caf\xe9 \x80 \x9f"},
    {"unicode with its fallback skipped", kHeader + "\\u8364?5 \\u233\\'e9!}",
     "{Arial 12}\x80"
     "5 \xe9!"},
    {"unicode outside the code page keeps the fallback", kHeader + "\\u20013?x\\uc2\\u-24148 ab!}",
     "{Arial 12}?xab!"},
    {"unicode without fallback", kHeader + "\\uc0\\u8364 x\\u20013 y}", "{Arial 12}\x80x?y"},
    {"ignorable destinations are skipped", kHeader + "a{\\*\\shppict{\\pict x}}{\\*\\unknown z}b}",
     "{Arial 12}ab"},
    {"known destinations are skipped", kHeader + "{\\info{\\title T}}{\\stylesheet{S;}}a}",
     "{Arial 12}a"},
    {"unknown control words are skipped", kHeader + "\\foo123 a\\bar-4 b\\baz c}", "{Arial 12}abc"},
    {"binary data may hold braces", kHeader + "{\\*\\pict\\bin5 }{}{x}a}", "{Arial 12}a"},
    {"raw line ends are not text", kHeader + "a\r\nb\nc}", "{Arial 12}abc"},
    {"escaped line end is a paragraph", kHeader + "a\\\nb}", "{Arial 12}a|b", "LL"},
    {"nonbreaking space and hyphens", kHeader + "a\\~b\\_c\\-d}",
     "{Arial 12}a\xa0"
     "b-cd"},
    {"superscript and subscript offsets", kHeader + "a\\up6 b\\dn4 c\\up0 d}",
     "{Arial 12}a{Arial 12 ^60}b{Arial 12 ^-40}c{Arial 12}d"},
    {"protected text", kHeader + "\\protect a\\protect0 b}", "{Arial 12 p}a{Arial 12}b"},
    {"font entries without braces",
     "{\\rtf1{\\fonttbl\\f0\\fnil Courier New;\\f1\\fnil Arial;}\\f1 x}", "{Arial 12}x"},
    {"font number missing from the table falls back", kHeader + "\\f9 x}", "{Arial 12}x"},
    {"colour index outside the table is automatic", kHeader + "\\cf7 x}", "{Arial 12}x"},
    {"word pad file", kWordPadFile,
     "{Arial 10}Plain {Arial 10 b}bold{Arial 10} {Arial 10 i}italic{Arial 10}|{Arial 10 u #ff0000}"
     "centred red{Arial 10}|{Times New Roman 14 #0000ff}right{Arial 10}|",
     "LCRR"},
    {"word processor file", kWordFile,
     "{Calibri 11}Caf\xe9 {Calibri 11 b #008000}green{Calibri 11}link|centre|", "LCC"},
    // Malformed input keeps what could be read.
    {"not rtf at all", "Hello there", "", "L", RtfStatus::NotRtf},
    {"ends inside the text", "{\\rtf1 Hello wor", "{MS Sans Serif 12}Hello wor", "L",
     RtfStatus::Truncated},
    {"ends inside a hex escape", "{\\rtf1 ab\\'4", "{MS Sans Serif 12}ab", "L",
     RtfStatus::Truncated},
    {"ends after a backslash", "{\\rtf1 ab\\", "{MS Sans Serif 12}ab", "L", RtfStatus::Truncated},
    {"ends inside a nested group", "{\\rtf1 a{\\b b", "{MS Sans Serif 12}a{MS Sans Serif 12 b}b",
     "L", RtfStatus::Truncated},
    {"binary count past the end", "{\\rtf1 a\\bin999 xy}", "{MS Sans Serif 12}a", "L",
     RtfStatus::Truncated},
    {"more after the closing brace", "{\\rtf1 a}}b{c}", "{MS Sans Serif 12}a", "L",
     RtfStatus::Trailing},
    {"nesting too deep stops there", "{\\rtf1 a" + std::string(5000, '{') + "b",
     "{MS Sans Serif 12}a", "L", RtfStatus::TooDeep},
    {"huge numbers are clamped",
     "{\\rtf1\\fs99999999999999999999 a\\u99999999999 b\\cf-99999999999 c}",
     "{MS Sans Serif 1638}abc"},
    {"bad hex escape reads as text", "{\\rtf1 a\\'zz}", "{MS Sans Serif 12}azz"},
    {"zero bytes and control characters are dropped",
     std::string("{\\rtf1 a\0b\x01"
                 "c}",
                 13),
     "{MS Sans Serif 12}abc"},
};

class RtfRead : public ::testing::TestWithParam<ReadCase> {};

// Each case is checked on text, alignment and status together; rtfStatusText turns the status into
// words for the failure message.
TEST_P(RtfRead, GivesTextRunsAndAlignment) {
    const ReadCase& c = GetParam();
    RtfResult result = readRtf(c.rtf);
    EXPECT_EQ(describe(result.text), c.runs);
    EXPECT_EQ(alignments(result.text), c.align);
    EXPECT_EQ(result.status, c.status) << rtfStatusText(result.status);
}

// Spaces and commas are dropped and the letter after them capitalised, so "plain text in the
// default size" becomes "PlainTextInTheDefaultSize". Any other character is kept, and gtest
// accepts only letters, digits and underscores in names.
std::string caseName(const ::testing::TestParamInfo<ReadCase>& info) {
    std::string name;
    bool upper = true;
    for (const char* p = info.param.what; *p; ++p) {
        if (*p == ' ' || *p == ',') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(toupper(static_cast<unsigned char>(*p))) : *p;
        upper = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRead, ::testing::ValuesIn(kReadCases), caseName);

// The file sets no face or size, so the face comes from base; the height 240 is 12 points.
TEST(RtfRead, BaseFormatFillsWhatTheFileLeavesOpen) {
    CharFormat base;
    base.face = "Fixedsys";
    base.charSet = 0;
    RtfResult result = readRtf("{\\rtf1 x}", base);
    ASSERT_EQ(result.text.runs.size(), 1u);
    EXPECT_EQ(result.text.runs[0].format.face, "Fixedsys");
    EXPECT_EQ(result.text.runs[0].format.height, 240);
}

TEST(RtfRead, FontTableGivesCharSetAndFamily) {
    // \fcharset2 gives charSet 2, and \fmodern with \fprq1 combine into 0x31, the Windows
    // FF_MODERN (0x30) with FIXED_PITCH (1).
    RtfResult result = readRtf("{\\rtf1{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset2 Symbol;}}x}");
    ASSERT_EQ(result.text.runs.size(), 1u);
    EXPECT_EQ(result.text.runs[0].format.charSet, 2);
    EXPECT_EQ(result.text.runs[0].format.pitchAndFamily, 0x31);
}

// Random bytes drawn mostly from RTF's own alphabet: reading never fails hard, and the text can
// never be longer than twice the input (a paragraph mark is the largest growth).
TEST(RtfRead, RandomInputIsReadSafely) {
    const char* pieces[] = {"{",      "}",    "\\",    "\\b",   "\\par",     "\\'",        "\\u",
                            "-",      "9",    "\\*",   "\\bin", "\\fonttbl", "\\colortbl", ";",
                            "a",      " ",    "\\f",   "\\fs",  "\\cf",      "\\uc",       "\\qc",
                            "\\pard", "\r\n", "\\red", "\xff",  "\\\\",      "{\\rtf1 "};
    // A fixed seed gives the same 2000 inputs on every run, so a failing input printed in the
    // message can be reproduced.
    std::mt19937 random(15);
    for (int round = 0; round < 2000; ++round) {
        std::string input = "{\\rtf1 ";
        // Between 0 and 63 pieces follow the opening.
        int count = static_cast<int>(random() % 64);
        for (int i = 0; i < count; ++i)
            input += pieces[random() % std::size(pieces)];
        RtfResult result = readRtf(input);
        ASSERT_LE(result.text.plainText().size(), 2 * input.size()) << input;
        size_t marks = 0;
        std::string text = result.text.plainText();
        for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
            ++marks;
        // Each paragraph mark starts one more paragraph, so the alignments must number one more
        // than the marks whatever the input.
        ASSERT_EQ(result.text.paragraphs.size(), marks + 1) << input;
    }
}

// ----- writing -----

CharFormat format(const char* face, int points, uint32_t effects = 0, int color = -1) {
    // Sizes are given in points and stored as twentieths; a negative color means automatic, kept
    // as 0 with kAutoColor set, while a given color is a COLORREF, 0x0000FF being red.
    CharFormat f;
    f.face = face;
    f.height = points * 20;
    f.effects = effects | (color < 0 ? uint32_t{kAutoColor} : 0u);
    f.color = color < 0 ? 0 : static_cast<uint32_t>(color);
    return f;
}

struct RoundTripCase {
    const char* what;
    RichText text;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.what;
}

// paragraphs must hold one alignment per paragraph, one more than the paragraph marks in the runs;
// the default fits text without marks.
RichText richText(std::vector<Run> runs, std::vector<Alignment> paragraphs = {Alignment::Left}) {
    RichText text;
    text.runs = std::move(runs);
    text.paragraphs = std::move(paragraphs);
    return text;
}

// "characters that need escaping" holds \x01, which is not text in RTF, so its run-by-run
// comparison is skipped below; "paragraphs with alignment" has three marks and so four alignments.
const RoundTripCase kRoundTrips[] = {
    {"one plain run", richText({{"Hello", format("Arial", 10)}})},
    {"every effect",
     richText({{"a", format("Arial", 10, kBold)},
               {"b", format("Arial", 10, kItalic)},
               {"c", format("Arial", 10, kUnderline)},
               {"d", format("Arial", 10, kStrikeOut)},
               {"e", format("Arial", 10, kProtected)},
               {"f", format("Arial", 10, kBold | kItalic | kUnderline | kStrikeOut)}})},
    {"fonts sizes and colours", richText({{"red ", format("Times New Roman", 14, 0, 0x0000FF)},
                                          {"blue ", format("Courier New", 8, 0, 0xFF0000)},
                                          {"red again", format("Arial", 36, kBold, 0x0000FF)}})},
    {"paragraphs with alignment",
     richText({{"left\r\ncentre\r\nright\r\n", format("Arial", 10)}, {"last", format("Arial", 12)}},
              {Alignment::Left, Alignment::Center, Alignment::Right, Alignment::Right})},
    {"characters that need escaping",
     richText({{"{braces} \\ back\tslash caf\xe9 \x80 \x01 ;", format("Arial", 10)}})},
    {"face with a semicolon", richText({{"x", format("Odd;Face", 10)}})},
    {"letters right after a tab and a paragraph",
     richText({{"\tword\r\nnext", format("Arial", 10)}}, {Alignment::Center, Alignment::Center})},
    {"empty document", richText({})},
};

class RtfRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RtfRoundTrip, ReadsBackTheSame) {
    const RichText& text = GetParam().text;
    // RtfWriteOptions{false} leaves out the final paragraph mark, so the read-back text matches
    // the original without an extra "\r\n".
    std::string rtf = writeRtf(text, RtfWriteOptions{false});
    RtfResult back = readRtf(rtf);
    EXPECT_EQ(back.status, RtfStatus::Ok) << rtf;
    // Control characters other than the tab are not text in RTF.
    std::string expected;
    for (char c : text.plainText())
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n')
            expected += c;
    EXPECT_EQ(back.text.plainText(), expected) << rtf;
    EXPECT_EQ(alignments(back.text), alignments(text)) << rtf;
    // Runs are compared only when no character was dropped, since a dropped one makes the texts
    // differ.
    if (expected == text.plainText()) {
        EXPECT_EQ(describe(back.text), describe(text)) << rtf;
    }
}

TEST_P(RtfRoundTrip, IsSevenBitClean) {
    // Default options; bytes such as 0xe9 in the texts must come out as escapes for every byte to
    // stay below 0x80.
    std::string rtf = writeRtf(GetParam().text);
    for (char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf;
}

std::string roundTripName(const ::testing::TestParamInfo<RoundTripCase>& info) {
    // Wraps the case in a ReadCase so caseName can be reused; only what and the index matter.
    return caseName({ReadCase{info.param.what, "", ""}, info.index});
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRoundTrip, ::testing::ValuesIn(kRoundTrips), roundTripName);

TEST(RtfWrite, FinalParagraphMarkEndsTheDocument) {
    RichText text = richText({{"a", format("Arial", 10)}});
    // With default options the writer ends the document with a paragraph mark, read back as
    // "\r\n"; with false it does not.
    RtfResult whole = readRtf(writeRtf(text));
    EXPECT_EQ(whole.text.plainText(), "a\r\n");
    RtfResult part = readRtf(writeRtf(text, RtfWriteOptions{false}));
    EXPECT_EQ(part.text.plainText(), "a");
}

TEST(RtfWrite, WritesTheTablesTheTextUses) {
    // Both runs share one green (0x00FF00 in COLORREF order), so the colour table holds the
    // automatic entry and one colour, while each face gets its own font entry in order of use.
    std::string rtf = writeRtf(richText({{"a", format("Arial", 10, 0, 0x00FF00)},
                                         {"b", format("Times New Roman", 10, 0, 0x00FF00)}}));
    EXPECT_NE(
        rtf.find(
            "{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset0 Times New Roman;}}"),
        std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("{\\colortbl ;\\red0\\green255\\blue0;}"), std::string::npos) << rtf;
    // rfind from position 0 can only match at the start, so this checks that the output begins
    // with the RTF header.
    EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
}

// A second, independent RTF reader (unrtf, as HTML) sees the text, fonts, sizes, colours,
// effects and alignment we wrote.
TEST(RtfWrite, AnotherReaderSeesTheSameTextAndLooks) {
    // command -v fails when unrtf is not on the path, and the test then skips rather than fails.
    if (std::system("command -v unrtf >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "unrtf is not installed (scripts/setup installs it)";
    RichText text =
        richText({{"Hello ", format("Arial", 10)},
                  {"bold caf\xe9 \x80 {x}\\", format("Times New Roman", 14, kBold, 0x0000FF)},
                  {" under\r\n", format("Arial", 10, kUnderline | kItalic)},
                  {"centre", format("Courier New", 10)}},
                 {Alignment::Left, Alignment::Center});
    vektest::TempFolder folder("vekrtf");
    std::string path = folder.file("written.rtf");
    std::ofstream(path, std::ios::binary) << writeRtf(text);
    std::string html;
    // stderr is merged into the pipe so unrtf's errors appear in the failure message; if popen
    // fails, html stays empty and every expectation below fails.
    if (FILE* pipe = popen(("unrtf --html '" + path + "' 2>&1").c_str(), "r")) {
        char buffer[4096];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            html.append(buffer, got);
        pclose(pipe);
    }
    // 0x0000FF is red, written "#ff0000"; 0xe9 and 0x80 appear as &eacute; and &euro;, the
    // code-page 1252 é and euro sign; the centred second paragraph is inside <center>.
    for (const char* part : {"<font face=\"Arial\">", "Hello", "<font face=\"Times New Roman\">",
                             "<font color=\"#ff0000\">", "<b>bold caf&eacute; &euro; {x}\\", "<i>",
                             "<u> under", "<font face=\"Courier New\">", "<center>centre"})
        EXPECT_NE(html.find(part), std::string::npos) << part << " in\n" << html;
}

} // namespace
