// The name translation of player names: the games' font codes become plain characters.
#include "gamequery.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// raw is a std::string so that cases can hold any byte count.
struct NameCase {
    const char* what;
    std::string raw;
    const char* plain;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c) {
    return out << c.what;
}

// Traced through the code: 0xD2 is 210, and minus 128 gives 82 ('R'). 0x92 is 146, and minus 98
// gives 48 ('0'). 0x12 is 18, and plus 30 also gives 48. 0x7F, 0x80 and 0x9C match no range and
// stay outside 32..126, so they vanish.
const NameCase kNames[] = {
    {"printable_text_stays", "Ranger 1", "Ranger 1"},
    {"high_bytes_lose_their_top_bit", "\xD2\xE1\xEE\xE7\xE5\xF2", "Range" "r"},
    {"gold_digits_from_146", "\x92\x93\x9B", "019"},
    {"small_digits_from_18", "\x12\x13\x1B", "019"},
    {"closing_brackets", std::string("\x0A\x0C\x0D\x11\x91", 5), "]]]]]"},
    {"opening_brackets", "\x10\x90", "[["},
    {"everything_else_is_dropped", std::string("a\x01\x7F\x80\x8F\x9C\x9F" "b", 8), "ab"},
    {"empty_name_stays_empty", "", ""},
};

class Names : public testing::TestWithParam<NameCase> {};

TEST_P(Names, Translate) {
    char out[64];
    // The length is passed explicitly, so the empty case reads nothing from raw.
    gGameQueryTranslateName(GetParam().raw.data(), (int)GetParam().raw.size(), out, sizeof out);
    EXPECT_STREQ(out, GetParam().plain);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Names, testing::ValuesIn(kNames),
                         [](const testing::TestParamInfo<NameCase>& info) { return info.param.what; });

TEST(NameTranslation, AbsentNameIsAQuestionMark) {
    char out[8];
    EXPECT_STREQ(gGameQueryTranslateName(NULL, 0, out, sizeof out), "?");
}

// Four bytes leave room for three characters and the NUL.
TEST(NameTranslation, LongNameIsCutToTheBuffer) {
    char out[4];
    EXPECT_STREQ(gGameQueryTranslateName("abcdef", 6, out, sizeof out), "abc");
}

} // namespace
