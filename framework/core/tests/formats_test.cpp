// Size, duration, file-time and colour texts.
#include <gtest/gtest.h>
#include <vektest_support.h>

#include "vekapi.h"

#include <string>

namespace {

// The flags are passed in this order as fraction, exact and kilo; with kilo set, value counts
// kilobytes rather than bytes.
struct SizeCase {
    DWORD value;
    BOOL fraction, exact, kilo;
    const char* text;
};

class FileSizeText : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FileSizeText, Formats) {
    const SizeCase& c = GetParam();
    // The buffer starts with other text, so a formatter that wrote nothing fails the comparison;
    // the return value must be the buffer itself.
    char out[64] = "garbage";
    EXPECT_EQ(vekFormatFileSize(c.value, out, c.fraction, c.exact, c.kilo), out);
    EXPECT_STREQ(out, c.text) << c.value << " F" << c.fraction << " E" << c.exact << " K" << c.kilo;
}

// Without fraction, every nonzero byte count shows as at least 1KB and goes upward: 1 gives 1KB
// and 4294967295 (4194303.99 kilobytes) gives 4,194,304KB. With fraction, counts below 1024 stay
// in bytes, 1048576 is still "1024.00KB" and one byte more becomes "1.00MB".
INSTANTIATE_TEST_SUITE_P(Core, FileSizeText, ::testing::Values(
    // Zero and the sub-kilobyte range.
    SizeCase{0, 0, 0, 0, "0KB"}, SizeCase{0, 1, 0, 0, "0 bytes"}, SizeCase{0, 0, 0, 1, "0KB"},
    SizeCase{0, 1, 0, 1, "0KB"}, SizeCase{1, 0, 0, 0, "1KB"}, SizeCase{1023, 0, 0, 0, "1KB"},
    SizeCase{1023, 1, 0, 0, "1023 bytes"}, SizeCase{512, 0, 0, 1, "512KB"},
    SizeCase{512, 1, 0, 1, "512KB"},
    // Whole kilobytes, grouped by thousands and rounded.
    SizeCase{1024, 0, 0, 0, "1KB"}, SizeCase{1536, 0, 0, 0, "2KB"},
    SizeCase{1048576, 0, 0, 0, "1,024KB"}, SizeCase{1024 * 1000 * 1000, 0, 0, 0, "1,000,000KB"},
    SizeCase{4294967295u, 0, 0, 0, "4,194,304KB"},
    // Kilobyte values above 1023 are still divided and labelled KB.
    SizeCase{2048, 0, 0, 1, "2KB"},
    // Fractions.
    SizeCase{1536, 1, 0, 0, "1.50KB"}, SizeCase{1048576, 1, 0, 0, "1024.00KB"},
    SizeCase{1048577, 1, 0, 0, "1.00MB"}, SizeCase{1024, 1, 0, 0, "1.00KB"},
    SizeCase{1536, 1, 0, 1, "1.50MB"}, SizeCase{3 * 1048576, 1, 0, 1, "3.00GB"},
    // Exact byte counts.
    SizeCase{2000000, 0, 1, 0, "2,000,000 bytes"}, SizeCase{0, 0, 1, 0, "0 bytes"},
    SizeCase{999, 0, 1, 0, "999 bytes"}, SizeCase{1000, 0, 1, 0, "1,000 bytes"},
    SizeCase{4294967295u, 0, 1, 0, "4,294,967,295 bytes"}),
    [](const ::testing::TestParamInfo<SizeCase>& info) {
        // Each case needs a distinct name; for example 1536 with fraction gives
        // "1536_bytes_with_fraction", and the exact flag separates the two zero-byte cases.
        const SizeCase& c = info.param;
        return std::to_string(c.value) + (c.kilo ? "_kilobytes" : "_bytes") +
               (c.fraction ? "_with_fraction" : "") + (c.exact ? "_exact" : "");
    });

// ms is the tick count; clock chooses the "hh:mm:ss" form over the worded one.
struct TicksCase {
    DWORD ms;
    BOOL clock;
    const char* text;
};

class TicksText : public ::testing::TestWithParam<TicksCase> {};

TEST_P(TicksText, Formats) {
    const TicksCase& c = GetParam();
    char out[64] = "garbage";
    EXPECT_EQ(vekFormatTicks(c.ms, out, c.clock), out);
    EXPECT_STREQ(out, c.text) << c.ms;
}

// Seconds are cut, not rounded: 999 ms is 0 seconds and 59999 is 59. Larger units appear once
// reached, so 3723000 ms is 1 hour, 2 minutes, 3 seconds. As a clock, the top value has 49 × 24 +
// 17 = 1193 hours.
INSTANTIATE_TEST_SUITE_P(Core, TicksText, ::testing::Values(
    TicksCase{0, 0, "0 Seconds"}, TicksCase{999, 0, "0 Seconds"}, TicksCase{59999, 0, "59 Seconds"},
    TicksCase{60000, 0, "1 Minutes, 0 Seconds"}, TicksCase{3599999, 0, "59 Minutes, 59 Seconds"},
    TicksCase{3600000, 0, "1 Hours, 0 Minutes, 0 Seconds"},
    TicksCase{3723000, 0, "1 Hours, 2 Minutes, 3 Seconds"},
    TicksCase{86400000, 0, "1 Days, 0 Hours, 0 Minutes, 0 Seconds"},
    TicksCase{90061000, 0, "1 Days, 1 Hours, 1 Minutes, 1 Seconds"},
    TicksCase{4294967295u, 0, "49 Days, 17 Hours, 2 Minutes, 47 Seconds"},
    // The clock form counts whole hours, days included.
    TicksCase{0, 1, "00:00:00"}, TicksCase{3723000, 1, "01:02:03"},
    TicksCase{90061000, 1, "25:01:01"}, TicksCase{4294967295u, 1, "1193:02:47"}),
    [](const ::testing::TestParamInfo<TicksCase>& info) {
        // For example 3723000 in the clock form is named "3723000_ms_as_clock".
        return std::to_string(info.param.ms) + "_ms" + (info.param.clock ? "_as_clock" : "");
    });

// Text is written red, green, blue, while a COLORREF keeps red in its low byte, so "123456"
// becomes 0x563412.
struct ColorCase {
    const char* text;
    COLORREF color;
};

class ColorText : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorText, Converts) {
    EXPECT_EQ(vekHexToColorRef(GetParam().text), GetParam().color) << GetParam().text;
}

// Texts whose length is not six, and NULL, give 0.
INSTANTIATE_TEST_SUITE_P(Core, ColorText, ::testing::Values(
    ColorCase{"FF0000", 0x0000FF}, ColorCase{"0000ff", 0xFF0000}, ColorCase{"00FF00", 0x00FF00},
    ColorCase{"123456", 0x563412}, ColorCase{"aBcDeF", 0xEFCDAB}, ColorCase{"000000", 0},
    ColorCase{"FFFFFF", 0xFFFFFF},
    // Only the length is checked.
    ColorCase{"FFF", 0}, ColorCase{"FF00000", 0}, ColorCase{"", 0}, ColorCase{"0G0000", 0x10},
    ColorCase{NULL, 0}),
    [](const ::testing::TestParamInfo<ColorCase>& info) {
        // NULL has no text to build a name from, so it gets a fixed name.
        return info.param.text ? "text_" + vektest::testName(info.param.text) : std::string("null");
    });

// The file time is built from a local time, so the expected text does not depend on the zone.
std::string fileTimeText(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
    SYSTEMTIME local = {};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    FILETIME localTime, utc;
    // The local time becomes a file time, then UTC, because the formatter is handed a UTC file
    // time and shows it as local time; the expected text therefore repeats the input fields.
    EXPECT_TRUE(SystemTimeToFileTime(&local, &localTime));
    EXPECT_TRUE(LocalFileTimeToFileTime(&localTime, &utc));
    char out[64] = "garbage";
    // The 64-bit file time is passed as its low half, then its high half.
    EXPECT_EQ(vekFormatFileTime(utc.dwLowDateTime, utc.dwHighDateTime, out), out);
    return out;
}

// Hours 0 and 12 both print as 12, with AM before noon and PM from noon on; month, day and hour
// have no leading zero, while minutes and seconds do.
TEST(FileTimeText, TwelveHourClockWithoutLeadingZeros) {
    EXPECT_EQ(fileTimeText(1999, 4, 24, 2, 34, 39), "4/24/1999 2:34:39 AM");
    EXPECT_EQ(fileTimeText(2001, 1, 2, 0, 5, 9), "1/2/2001 12:05:09 AM");
    EXPECT_EQ(fileTimeText(2001, 1, 2, 11, 59, 59), "1/2/2001 11:59:59 AM");
    EXPECT_EQ(fileTimeText(2001, 1, 2, 12, 0, 0), "1/2/2001 12:00:00 PM");
    EXPECT_EQ(fileTimeText(2010, 12, 31, 13, 7, 0), "12/31/2010 1:07:00 PM");
    EXPECT_EQ(fileTimeText(2010, 12, 31, 23, 59, 1), "12/31/2010 11:59:01 PM");
}

} // namespace
