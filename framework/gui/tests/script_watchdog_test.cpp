// Reading a statement runs under the loop watchdog: a source that stalls ends the step with what
// it has read, after the watchdog's box naming the step. Time here is the layer's manual clock,
// moved on by the source itself as each character is read.
#include "script_internal.h"
#include "support/script_sandbox.h"
#include "vektest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A slow source: each character costs a second of manual time.
struct SlowText {
    std::string text;
    size_t position = 0;

    static int next(void* self) {
        SlowText* s = static_cast<SlowText*>(self);
        VekTestClockAdvance(1000);
        return s->position < s->text.size() ? (unsigned char)s->text[s->position++] : -1;
    }
    vekscript::Source source() { return {&SlowText::next, this}; }
};

class ScriptWatchdog : public ::testing::Test {
protected:
    void SetUp() override {
        VekTestClockManual(TRUE);
        takeMessageBoxes();
    }
    void TearDown() override { VekTestClockManual(FALSE); }

    static bool namesLoop(const std::string& box, const std::string& loop) {
        return box.find("Timeout in '" + loop + "'") != std::string::npos;
    }
};

TEST_F(ScriptWatchdog, AStalledBodyEndsWithWhatWasRead) {
    SlowText slow{"[" + std::string(100, 'x') + "]"};
    std::string text(VEK_SCRIPT_MAXSTATEMENT + 1, '\0');
    ASSERT_TRUE(vekscript::readStatement(slow.source(), text.data()));
    size_t length = strlen(text.c_str());
    EXPECT_GT(length, 15u);
    EXPECT_LT(length, 25u);
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(namesLoop(boxes[0], "gScriptReadLine 2")) << boxes[0];
}

TEST_F(ScriptWatchdog, AStalledSkipFindsNoStatement) {
    SlowText slow{std::string(100, ' ') + "[A]"};
    std::string text(VEK_SCRIPT_MAXSTATEMENT + 1, '\0');
    EXPECT_FALSE(vekscript::readStatement(slow.source(), text.data()));
    std::vector<std::string> boxes = takeMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(namesLoop(boxes[0], "gScriptReadLine")) << boxes[0];
}

TEST_F(ScriptWatchdog, AQuickSourceIsNotStopped) {
    SlowText quick{"  [A x=1]"};
    std::string text(VEK_SCRIPT_MAXSTATEMENT + 1, '\0');
    ASSERT_TRUE(vekscript::readStatement(quick.source(), text.data()));
    EXPECT_STREQ(text.c_str(), "A x=1");
    EXPECT_TRUE(takeMessageBoxes().empty());
}

} // namespace
