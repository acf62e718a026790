// Text fields of wire records: bounded reads, termination in place, and copies cut to fit.
#include "record_text.h"
#include "user_record.h"

#include <gtest/gtest.h>

namespace {

TEST(RecordText, FieldFilledToTheLastByteIsReadWithinIt) {
    USER_INFO_STRUCT uis;
    memset(&uis, 'x', sizeof uis);
    EXPECT_EQ(vekproto::fieldText(uis.nick).size(), sizeof uis.nick);
    EXPECT_EQ(vekproto::fieldTerminate(uis.nick).size(), sizeof uis.nick - 1);
    EXPECT_EQ(uis.nick[sizeof uis.nick - 1], 0);
}

TEST(RecordText, SetCutsAndPads) {
    char field[6];
    memset(field, 'x', sizeof field);
    vekproto::fieldSet(field, "abcdefgh");
    EXPECT_STREQ(field, "abcde");
    vekproto::fieldSet(field, "ab");
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[5], 0);
}

} // namespace
