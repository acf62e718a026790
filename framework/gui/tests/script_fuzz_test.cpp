// Robustness of the parser over random input: files of random bytes, biased towards the
// characters the syntax gives meaning to, must parse without fault into well-formed lines, and
// every query on them must answer. The random generator starts from a fixed value, so a failure
// can be repeated.
#include "support/script_sandbox.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const char kSyntax[] = "[]<>#=\"' \r\n";

std::string randomScript(std::mt19937& random) {
    std::uniform_int_distribution<int> length(0, 3000);
    std::uniform_int_distribution<int> pick(0, 9);
    std::uniform_int_distribution<int> syntax(0, sizeof kSyntax - 2);
    std::uniform_int_distribution<int> letter('a', 'e');
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(length(random), '\0');
    for (char& c : text) {
        int kind = pick(random);
        c = kind < 4   ? kSyntax[syntax(random)]
            : kind < 9 ? (char)letter(random)
                       : (char)byte(random);
    }
    return text;
}

// What every line must look like, whatever the input.
void expectWellFormed(PVEK_SCRIPT script) {
    for (int i = 0; i < script->count; i++) {
        PVEK_SCRIPT_LINE line = script->lines[i];
        ASSERT_NE(line, nullptr);
        if (line->status == VEK_SCRIPT_NOCMD) {
            EXPECT_EQ(line->command, nullptr);
            EXPECT_EQ(line->keyCount, 0);
            continue;
        }
        ASSERT_EQ(line->status, VEK_SCRIPT_OK);
        ASSERT_NE(line->command, nullptr);
        EXPECT_GT(strlen(line->command), 0u);
        EXPECT_EQ(strpbrk(line->command, " ]>\r\n"), nullptr) << line->command;
        EXPECT_NE(line->command[0], '#');
        ASSERT_GE(line->keyCount, 0);
        for (int k = 0; k < line->keyCount; k++) {
            ASSERT_NE(line->keys[k], nullptr);
            EXPECT_EQ(strpbrk(line->keys[k], " =]>\r\n"), nullptr) << line->keys[k];
            if (line->values[k]) {
                EXPECT_GT(strlen(line->values[k]), 0u);
                EXPECT_EQ(strpbrk(line->values[k], "]>\r\n"), nullptr);
            }
        }
    }
}

// Queries over every line with names the generator makes often.
void queryEverything(PVEK_SCRIPT script) {
    const char* names[] = {"a", "b", "ab", "", "c=d"};
    for (int i = 0; i < script->count; i++) {
        for (const char* name : names) {
            vekScriptGet(script, name, i, "x");
            vekScriptGetInt(script, name, i, NULL, 0);
            vekScriptGetColor(script, name, i, NULL, 0);
            vekScriptFindCommand(script, name, name, name);
            vekScriptChange(script, name, i, "v");
        }
    }
}

TEST(ScriptFuzz, RandomFilesParseIntoWellFormedLines) {
    std::mt19937 random(20261212);
    for (int round = 0; round < 300; round++) {
        SCOPED_TRACE(round);
        writeSandboxFile("fuzz.vek", randomScript(random));
        PVEK_SCRIPT script = vekScriptParse("fuzz.vek");
        ASSERT_NE(script, nullptr);
        expectWellFormed(script);
        queryEverything(script);
        vekScriptFree(script);
        if (HasFailure()) break;
    }
    EXPECT_TRUE(takeMessageBoxes().empty());
}

} // namespace
