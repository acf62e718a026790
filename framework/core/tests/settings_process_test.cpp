// The settings store shared by two programs at once: what one process writes through the per-user
// calls, another reads, in both directions, including deletions. The second process is this test
// program again, running only its child case with a role taken from the environment.
#include "support/temp_folder.h"
#include "vekreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

const char kRole[] = "VEK_SETTINGS_CHILD_ROLE";
const DWORD kUser = 31337;

// What each side writes and expects: a text, a number and a binary record in a sub-key.
struct Shared {
    const char* name;
    const char* subKey;
    std::string data;
    DWORD type;
};

const Shared kFromParent[] = {
    {"Theme", NULL, std::string("Default\0", 8), REG_SZ},
    {"Status", NULL, std::string("\xf3\x01\x00\x00", 4), REG_DWORD},
    {"Pos", "\\Theme\\Default\\Pos\\Main",
     std::string("\x0a\0\0\0\x14\0\0\0\xc8\0\0\0\x2c\x01\0\0", 16), REG_BINARY},
};
const Shared kFromChild[] = {
    {"Nick", NULL, std::string("Second\0", 7), REG_SZ},
    {"Lobby", "\\Lobby", std::string("\x01\x02\x03", 3), REG_BINARY},
};

bool writeAll(const Shared* values, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (!vekRegIDSet(kUser, values[i].name, values[i].data.data(), (DWORD)values[i].data.size(),
                         values[i].type, values[i].subKey))
            return false;
    return true;
}

void expectAll(const Shared* values, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char buffer[64] = {};
        DWORD read = vekRegIDGet(kUser, values[i].name, buffer, sizeof buffer, values[i].subKey);
        EXPECT_EQ(std::string(buffer, read), values[i].data) << values[i].name;
    }
}

class SettingsAcrossProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = getenv("VEK2_HOME")) savedHome_ = old;
        setenv("VEK2_HOME", home_.path("").c_str(), 1);
    }
    void TearDown() override {
        if (savedHome_)
            setenv("VEK2_HOME", savedHome_->c_str(), 1);
        else
            unsetenv("VEK2_HOME");
    }

    // Runs this program's child case in a process of its own on the same store; true when the
    // child's checks passed.
    bool runChild(const char* role) {
        std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        std::string command = std::string(kRole) + "=" + role + " VEK2_HOME='" + home_.path("") +
                              "' '" + self +
                              "' --gtest_filter=SettingsChild.DISABLED_Role"
                              " --gtest_also_run_disabled_tests >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    TempFolder home_;
    std::optional<std::string> savedHome_;
};

TEST_F(SettingsAcrossProcesses, WhatOneProcessWritesTheOtherReads) {
    ASSERT_TRUE(writeAll(kFromParent, std::size(kFromParent)));
    EXPECT_TRUE(runChild("read-then-write"));
    expectAll(kFromChild, std::size(kFromChild));
}

TEST_F(SettingsAcrossProcesses, ADeletionInOneProcessIsSeenByTheOther) {
    ASSERT_TRUE(writeAll(kFromChild, std::size(kFromChild)));
    EXPECT_TRUE(runChild("delete"));
    char buffer[64];
    EXPECT_EQ(vekRegIDGet(kUser, "Lobby", buffer, sizeof buffer, "\\Lobby"), 0u);
    expectAll(kFromChild, 1);
}

TEST_F(SettingsAcrossProcesses, AMissingValueStaysMissingForBoth) {
    EXPECT_TRUE(runChild("missing"));
    char buffer[8];
    EXPECT_EQ(vekRegIDGet(kUser, "Never", buffer, sizeof buffer, NULL), 0u);
}

// The child side, run only by the cases above.
TEST(SettingsChild, DISABLED_Role) {
    const char* role = getenv(kRole);
    ASSERT_NE(role, nullptr);
    if (strcmp(role, "read-then-write") == 0) {
        expectAll(kFromParent, std::size(kFromParent));
        EXPECT_TRUE(writeAll(kFromChild, std::size(kFromChild)));
    } else if (strcmp(role, "delete") == 0) {
        EXPECT_TRUE(vekRegIDDel(kUser, "Lobby", "Lobby", NULL));
    } else if (strcmp(role, "missing") == 0) {
        char buffer[8];
        EXPECT_EQ(vekRegIDGet(kUser, "Never", buffer, sizeof buffer, NULL), 0u);
    } else {
        FAIL() << role;
    }
}

} // namespace
