// Error boxes with the system's error text, and stamped log files.
#include <gtest/gtest.h>

#include "support/msgbox_capture.h"
#include "support/temp_folder.h"
#include "vekapi.h"
#include "vektest.h"

#include <string.h>

namespace {

// Expected system texts for codes 2 and 5, each followed by the "(EC:n)" suffix that the reports
// add after the description.
const char kNotFound[] = "The system cannot find the file specified. (EC:2)";
const char kDenied[] = "Access is denied. (EC:5)";

TEST(Report, ErrorShowsTextAndTheLastErrorInAStopBox) {
    MessageBoxCapture capture;
    SetLastError(ERROR_FILE_NOT_FOUND);
    // vekError returns 0 after its box; the box text is the formatted message, a blank line, then
    // the description of the last error set just above.
    EXPECT_EQ(vekError("Could not open %s (%d)", "cache.vek", 3), 0);
    ASSERT_EQ(capture.boxes().size(), 1u);
    const std::vector<CapturedBox> boxes = capture.boxes();
    const CapturedBox& box = boxes[0];
    EXPECT_EQ(box.title, "VEK2 Error");
    EXPECT_EQ(box.text, std::string("Could not open cache.vek (3)\n\n") + kNotFound);
    EXPECT_EQ(box.type & MB_ICONMASK, (UINT)MB_ICONSTOP);
}

TEST(Report, ErrorIDDescribesTheGivenCode) {
    MessageBoxCapture capture;
    SetLastError(ERROR_FILE_NOT_FOUND);
    // The code given wins over the last error: the last error is file-not-found, yet the box
    // describes access denied.
    EXPECT_EQ(vekErrorID(ERROR_ACCESS_DENIED, "Saving %s", "x"), 0);
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].text, std::string("Saving x\n\n") + kDenied);
}

TEST(Report, ACodeWithoutSystemTextLeavesTheDescriptionEmpty) {
    MessageBoxCapture capture;
    // A code the system has no message for still gets the two newlines, with nothing after them.
    vekErrorID(0x2FFFFFFF, "Odd");
    ASSERT_EQ(capture.boxes().size(), 1u);
    EXPECT_EQ(capture.boxes()[0].text, "Odd\n\n");
}

TEST(Report, LongErrorTextsAreCutAtAThousandCharacters) {
    std::string huge(10000, 'x');
    MessageBoxCapture capture;
    vekError("%s", huge.c_str());
    ASSERT_EQ(capture.boxes().size(), 1u);
    // The first newline falls at offset 1000, so the formatted part is cut to 1000 characters
    // before the separator and description are added.
    EXPECT_EQ(capture.boxes()[0].text.find('\n'), 1000u);
}

class LogFile : public ::testing::Test {
protected:
    // The clock only moves when the test advances it, so a stamp() taken after a call matches the
    // stamp that call wrote.
    void SetUp() override { VekTestClockManual(TRUE); }
    void TearDown() override { VekTestClockManual(FALSE); }

    std::string stamp() {
        SYSTEMTIME now;
        GetLocalTime(&now);
        char text[64];
        // Month, day, two-digit year, then 24-hour time, all zero-padded, with a space before the
        // message.
        snprintf(text, sizeof text, "[%02u/%02u/%02u %02u:%02u:%02u] ", now.wMonth, now.wDay,
                 now.wYear % 100u, now.wHour, now.wMinute, now.wSecond);
        return text;
    }
    std::string contents() {
        Bytes bytes = readFileBytes(log_);
        return std::string(bytes.begin(), bytes.end());
    }

    using Bytes = std::vector<unsigned char>;
    TempFolder folder_;
    std::string log_ = folder_.path("lobby.log");
};

TEST_F(LogFile, AppendsOneStampedLinePerCall) {
    EXPECT_TRUE(vekLogFile(FALSE, log_.c_str(), "joined %s", "#quake"));
    // The first expected line is built before the clock moves; advancing 61000 ms changes the
    // minute and second of the next stamp.
    std::string first = stamp() + "joined #quake\n";
    VekTestClockAdvance(61000);
    EXPECT_TRUE(vekLogFile(FALSE, log_.c_str(), "left"));
    EXPECT_EQ(contents(), first + stamp() + "left\n");
}

TEST_F(LogFile, AddsTheLastErrorOnRequest) {
    SetLastError(ERROR_ACCESS_DENIED);
    EXPECT_TRUE(vekLogFile(TRUE, log_.c_str(), "send failed"));
    // With the flag set, a second line holding "Error Info: " and the last error's text follows
    // the message.
    EXPECT_EQ(contents(), stamp() + "send failed\nError Info: " + kDenied + "\n");
}

TEST_F(LogFile, AnUnopenableFileFailsQuietly) {
    MessageBoxCapture capture;
    // The folder does not exist, so the file cannot be opened; the call returns FALSE and shows no
    // box.
    EXPECT_FALSE(vekLogFile(FALSE, folder_.path("missing/dir/x.log").c_str(), "lost"));
    EXPECT_TRUE(capture.boxes().empty());
}

} // namespace
