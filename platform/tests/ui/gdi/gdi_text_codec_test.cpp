// The 8-bit text conversion every ANSI entry point of the layer goes through: Windows-1252, whose
// 0x80-0x9F block differs from Latin-1.
#include "ui/text_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::ansiToUnicode;
using platform::ansiToUtf16;
using platform::unicodeToAnsi;
using platform::utf16ToAnsi;

// One row of the 0x80-0x9F table: the byte, the UTF-16 unit it must decode to and encode back
// from, and a label that SCOPED_TRACE prints when the row fails.
struct HighByte {
    unsigned char byte;
    char16_t unicode;
    const char* name;
};

// The whole block; the five bytes Windows leaves undefined keep their own value.
constexpr HighByte kHighBlock[32] = {
    {0x80, 0x20AC, "euro sign"},
    {0x81, 0x0081, "undefined"},
    {0x82, 0x201A, "single low-9 quotation mark"},
    {0x83, 0x0192, "f with hook"},
    {0x84, 0x201E, "double low-9 quotation mark"},
    {0x85, 0x2026, "horizontal ellipsis"},
    {0x86, 0x2020, "dagger"},
    {0x87, 0x2021, "double dagger"},
    {0x88, 0x02C6, "modifier circumflex"},
    {0x89, 0x2030, "per mille sign"},
    {0x8A, 0x0160, "S with caron"},
    {0x8B, 0x2039, "single left angle quotation mark"},
    {0x8C, 0x0152, "ligature OE"},
    {0x8D, 0x008D, "undefined"},
    {0x8E, 0x017D, "Z with caron"},
    {0x8F, 0x008F, "undefined"},
    {0x90, 0x0090, "undefined"},
    {0x91, 0x2018, "left single quotation mark"},
    {0x92, 0x2019, "right single quotation mark"},
    {0x93, 0x201C, "left double quotation mark"},
    {0x94, 0x201D, "right double quotation mark"},
    {0x95, 0x2022, "bullet"},
    {0x96, 0x2013, "en dash"},
    {0x97, 0x2014, "em dash"},
    {0x98, 0x02DC, "small tilde"},
    {0x99, 0x2122, "trade mark sign"},
    {0x9A, 0x0161, "s with caron"},
    {0x9B, 0x203A, "single right angle quotation mark"},
    {0x9C, 0x0153, "ligature oe"},
    {0x9D, 0x009D, "undefined"},
    {0x9E, 0x017E, "z with caron"},
    {0x9F, 0x0178, "Y with diaeresis"},
};

TEST(GdiTextCodec, TheHighBlockIsWindows1252BothWays) {
    for (const HighByte& h : kHighBlock) {
        SCOPED_TRACE(h.name);
        EXPECT_EQ(ansiToUnicode(h.byte), h.unicode) << std::hex << int{h.byte};
        // unicodeToAnsi returns a char, which may be signed, so 0x80 would compare as negative
        // against the unsigned byte without the cast.
        EXPECT_EQ(static_cast<unsigned char>(unicodeToAnsi(h.unicode)), h.byte);
    }
}

TEST(GdiTextCodec, EveryOtherByteIsItsOwnCharacterAndEveryByteRoundTrips) {
    for (unsigned b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        // Outside 0x80-0x9F each byte decodes to the code point of equal value, e.g. 0xE9 to
        // U+00E9; inside the block kHighBlock pins the values, so only the round trip below is
        // checked there.
        if (b < 0x80 || b > 0x9F) {
            EXPECT_EQ(ansiToUnicode(byte), char16_t(b)) << b;
        }
        EXPECT_EQ(static_cast<unsigned char>(unicodeToAnsi(ansiToUnicode(byte))), byte) << b;
    }
}

TEST(GdiTextCodec, CharactersTheCodePageLacksBecomeQuestionMarks) {
    // U+0080 and U+009F are C1 controls whose bytes hold other characters here.
    for (char16_t c : {u'\u0080', u'\u009F', u'\u0100', u'\u4E2D', u'\uFFFD'}) {
        // int{c} makes a failure print the code unit as a number rather than as a char16_t.
        EXPECT_EQ(unicodeToAnsi(c), '?') << int{c};
    }
    // A character outside the first plane is one unknown character, not two.
    EXPECT_EQ(utf16ToAnsi(u"a\U0001F600b"), "a?b");
    // A high surrogate followed by a plain unit gives one '?' and the 'x' survives, so the
    // converter must not swallow the next unit as the low half.
    EXPECT_EQ(utf16ToAnsi(u"\xD800x"), "?x") << "a lone surrogate is one unknown character";
}

TEST(GdiTextCodec, StringsConvertWithOrWithoutALength) {
    EXPECT_EQ(ansiToUtf16("\x80 5 \x96 caf\xE9"), u"\u20AC 5 \u2013 caf\u00E9");
    // The explicit length lets the embedded NUL through: four bytes give four units. The expected
    // u16string is built with a length for the same reason.
    EXPECT_EQ(ansiToUtf16("ab\0\x99", 4), std::u16string(u"ab\0\u2122", 4));
    // A zero length yields an empty result even though the pointer holds "abc".
    EXPECT_EQ(ansiToUtf16("abc", 0), u"");
    // A null pointer with no length is expected to give an empty string.
    EXPECT_EQ(ansiToUtf16(nullptr), u"");
    EXPECT_EQ(utf16ToAnsi(u"\u201Cquoted\u201D \u2122"), "\x93quoted\x94 \x99");
}

} // namespace
