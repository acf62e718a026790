// The Run key and the desktop's autostart: every string value under
// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Run is an autostart entry, which goes
// when its value (or the key) goes.
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The Run key is given relative to HKEY_CURRENT_USER.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

class AutostartTest : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME points into the temporary folder, so entries land under
    // root_/config/autostart, which SetUp never creates. owner_all lets the vek2nd script be
    // executed.
    void SetUp() override {
        root_ = temp_.path();
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "program");
        setenv("VEK2_HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        // A program to start, as the suite installs it: "vek2nd" beside the others.
        std::ofstream((root_ / "program" / "vek2nd").string()) << "#!/bin/sh\n";
        fs::permissions(root_ / "program" / "vek2nd", fs::perms::owner_all);
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &run_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(run_); }
    // The size counts the terminating null. type lets a case write REG_EXPAND_SZ or another kind.
    LONG setText(const char* name, const std::string& text, DWORD type = REG_SZ) {
        return RegSetValueEx(run_, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1));
    }
    fs::path entry(const char* file) const { return root_ / "config" / "autostart" / file; }
    // A missing file reads as an empty string.
    std::string read(const char* file) const {
        std::ifstream in(entry(file));
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // temp_ is declared before root_, so it exists when SetUp takes its path.
    vektest::TempFolder temp_{"vek2-run"};
    fs::path root_;
    HKEY run_ = nullptr;
};

// The entry's name comes from the value's name. In Exec, the backslash becomes a slash and ".exe"
// is dropped, giving the installed vek2nd, and Path is its folder.
TEST_F(AutostartTest, ARunValueBecomesAnEntryThatStartsTheProgramInItsFolder) {
    std::string program = (root_ / "program").string();
    ASSERT_EQ(setText("VEK2", program + "\\vek2nd.exe"), ERROR_SUCCESS);
    ASSERT_TRUE(fs::exists(entry("vek2-run-VEK2.desktop")));
    std::string text = read("vek2-run-VEK2.desktop");
    EXPECT_NE(text.find("[Desktop Entry]\nType=Application\nName=VEK2\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nExec=" + program + "/vek2nd\n"), std::string::npos)
        << "the program as the layer starts it: " << text;
    EXPECT_NE(text.find("\nPath=" + program + "\n"), std::string::npos) << text;

    ASSERT_EQ(setText("VEK2", program + "\\vek2nd.exe -autorun"), ERROR_SUCCESS);
    EXPECT_NE(read("vek2-run-VEK2.desktop").find("/vek2nd -autorun\n"), std::string::npos)
        << "changing the value rewrites the entry";
}

// Deleting one value removes only its entry. Deleting a value that never existed reports
// ERROR_FILE_NOT_FOUND.
TEST_F(AutostartTest, DeletingTheValueOrTheKeyRemovesTheEntry) {
    ASSERT_EQ(setText("VEK2", "/opt/vek2/vek2nd.exe"), ERROR_SUCCESS);
    ASSERT_EQ(setText("Other", "/opt/other/run"), ERROR_SUCCESS);
    ASSERT_TRUE(fs::exists(entry("vek2-run-VEK2.desktop")));
    ASSERT_TRUE(fs::exists(entry("vek2-run-Other.desktop")));
    ASSERT_EQ(RegDeleteValue(run_, "VEK2"), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(entry("vek2-run-VEK2.desktop")));
    EXPECT_TRUE(fs::exists(entry("vek2-run-Other.desktop")));
    EXPECT_EQ(RegDeleteValue(run_, "VEK"), ERROR_FILE_NOT_FOUND) << "nothing to delete";

    // The handle is closed and cleared before the key is deleted, and deleting the key removes the
    // entries left.
    RegCloseKey(run_);
    run_ = nullptr;
    ASSERT_EQ(RegDeleteKey(HKEY_CURRENT_USER, kRun), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(entry("vek2-run-Other.desktop")));
}

struct EntryCase {
    const char* what;
    const char* name;
    const char* command;
    DWORD type;
    const char* file; // nullptr: no entry
    const char* exec;
};

class AutostartEntryTest : public AutostartTest, public ::testing::WithParamInterface<EntryCase> {};

// When no entry is expected, the autostart folder must be absent or empty.
TEST_P(AutostartEntryTest, ValuesBecomeSafeEntries) {
    const EntryCase& c = GetParam();
    ASSERT_EQ(setText(c.name, c.command, c.type), ERROR_SUCCESS);
    if (!c.file) {
        EXPECT_FALSE(fs::exists(root_ / "config" / "autostart") &&
                     !fs::is_empty(root_ / "config" / "autostart"));
        return;
    }
    ASSERT_TRUE(fs::exists(entry(c.file)));
    std::string text = read(c.file);
    EXPECT_NE(text.find(std::string("\nExec=") + c.exec + "\n"), std::string::npos) << text;
}

// In Exec, quotes around a spaced path stay, ".exe" is still dropped and % is doubled. The value's
// name is percent-encoded in the file name, $HOME is quoted with its dollar escaped, and an empty
// command writes nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, AutostartEntryTest,
    ::testing::Values(EntryCase{"quoted_program_with_spaces_and_arguments", "Spaced",
                                "\"/opt/my apps/tool.exe\" --flag 100%", REG_SZ,
                                "vek2-run-Spaced.desktop", "\"/opt/my apps/tool\" --flag 100%%"},
                      EntryCase{"expandable_strings_count_too", "Expand", "/opt/x/run",
                                REG_EXPAND_SZ, "vek2-run-Expand.desktop", "/opt/x/run"},
                      EntryCase{"odd_characters_in_the_name_are_written_safely", "a/b c",
                                "/opt/x/run", REG_SZ, "vek2-run-a%2Fb%20c.desktop", "/opt/x/run"},
                      EntryCase{"shell_characters_are_quoted", "Shell", "/opt/x/run $HOME", REG_SZ,
                                "vek2-run-Shell.desktop", "/opt/x/run \"\\$HOME\""},
                      EntryCase{"an_empty_command_makes_no_entry", "Empty", "", REG_SZ, nullptr,
                                nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

// A string value under a key other than Run and a REG_DWORD under Run both leave the autostart
// folder absent or empty; sizeof text counts the terminator.
TEST_F(AutostartTest, ValuesOfOtherKeysAndNonTextValuesMakeNoEntry) {
    HKEY other;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\VEK2", 0, nullptr, 0, KEY_ALL_ACCESS,
                             nullptr, &other, nullptr),
              ERROR_SUCCESS);
    const char text[] = "/opt/x/run";
    RegSetValueEx(other, "VEK2", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    RegCloseKey(other);
    DWORD number = 1;
    RegSetValueEx(run_, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                  sizeof number);
    EXPECT_FALSE(fs::exists(root_ / "config" / "autostart") &&
                 !fs::is_empty(root_ / "config" / "autostart"));
}

} // namespace
