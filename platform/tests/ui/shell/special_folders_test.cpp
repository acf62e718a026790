// Special folders: Windows' CSIDL numbers as this desktop's places, made on request.
#include <shlobj.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Fixture that points XDG_CONFIG_HOME and XDG_DATA_HOME into a fresh temporary folder, so every
// CSIDL lookup resolves under root and each expected place can be written relative to it.
class SpecialFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = temp_.path().string();
        ASSERT_FALSE(root.empty());
        // The overwrite argument 1 replaces any value the test process already had; TearDown
        // unsets both variables rather than restoring earlier values.
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        // Only the config folder exists beforehand; data and the deeper places such as
        // config/autostart are left for the lookups to make.
        fs::create_directories(root + "/config");
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
    }
    vektest::TempFolder temp_{"vek-folders"};
    std::string root;
};

struct FolderCase {
    const char* what;
    int csidl;
    const char* place; // under the test's root
};

class SpecialFolderPlaceTest : public SpecialFolderTest,
                               public ::testing::WithParamInterface<FolderCase> {};

TEST_P(SpecialFolderPlaceTest, FolderIsTheXdgPlace) {
    char path[MAX_PATH];
    // The final TRUE asks for the folder to be created, which is why the is_directory check holds
    // even for places under data that SetUp never made.
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, GetParam().csidl, TRUE));
    EXPECT_EQ(std::string(path), root + "/" + GetParam().place);
    EXPECT_TRUE(fs::is_directory(path));
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpecialFolderPlaceTest,
    ::testing::Values(FolderCase{"application_data", CSIDL_APPDATA, "config"},
                      FolderCase{"local_application_data", CSIDL_LOCAL_APPDATA, "data"},
                      FolderCase{"startup", CSIDL_STARTUP, "config/autostart"},
                      FolderCase{"programs", CSIDL_PROGRAMS, "data/applications"},
                      FolderCase{"fonts", CSIDL_FONTS, "data/fonts"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(SpecialFolderTest, MissingFoldersAreMadeOnlyOnRequest) {
    char path[MAX_PATH];
    // Without the create argument or flag, a missing autostart folder makes the call fail and
    // leaves nothing on disk.
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_STARTUP, FALSE));
    EXPECT_FALSE(fs::exists(root + "/config/autostart"));
    // CSIDL_FLAG_CREATE inside the CSIDL value has the same effect as passing TRUE for creation.
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_STARTUP | CSIDL_FLAG_CREATE, FALSE));
    EXPECT_TRUE(fs::is_directory(root + "/config/autostart"));
    // The profile folder comes from HOME, not from the XDG variables set in SetUp.
    EXPECT_TRUE(SHGetSpecialFolderPath(nullptr, path, CSIDL_PROFILE, FALSE));
    EXPECT_STREQ(path, getenv("HOME"));
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, CSIDL_WINDOWS, TRUE))
        << "no such place here";
    // A failed lookup leaves an empty string in the buffer, not a path from an earlier call.
    EXPECT_STREQ(path, "");
}

} // namespace
