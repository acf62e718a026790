// Resolving Windows file names to paths, without regard to case.
#include "base/path.h"

#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A scratch folder with a small tree of mixed-case names; the test runs inside it so that relative
// paths resolve against it.
class PathResolution : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = folder_.path().string();
        ASSERT_FALSE(root_.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(root_.c_str()), 0);
        mkdir("Themes", 0755);
        mkdir("Themes/Default", 0755);
        touch("Themes/Default/Main.vek");
        touch("vek2.ini");
        mkdir("Dup", 0755);
        touch("Dup/readme");
        touch("Dup/README");
    }
    void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }
    static void touch(const char* name) { std::ofstream(name) << "x"; }

    vektest::TempFolder folder_{"vek-path"};
    std::string root_;
    std::string oldCwd_;
};

struct Case {
    const char* input;
    const char* expected;
};

TEST_F(PathResolution, ResolvesEveryComponentWithoutRegardToCase) {
    const Case cases[] = {
        {"Themes/Default/Main.vek", "Themes/Default/Main.vek"},   // exact
        {"themes/default/main.vek", "Themes/Default/Main.vek"},   // every component folded
        {"THEMES\\Default\\MAIN.VEK", "Themes/Default/Main.vek"}, // backslashes
        {".\\themes\\DEFAULT\\", "./Themes/Default/"},            // trailing separator kept
        {"themes//default", "Themes/Default"},                    // doubled separators
        {"VEK2.INI", "vek2.ini"},                                 // single component
        {"themes/default/New.vek", "Themes/Default/New.vek"},     // new file: name as written
        {"themes/missing/Sub/x.vek", "Themes/missing/Sub/x.vek"}, // unresolvable tail kept
        {"themes/../THEMES/default", "Themes/../Themes/Default"}, // dot-dot passes through
        {"dup/readme", "Dup/readme"},                             // exact wins over variants
        {"dup/ReadMe", "Dup/README"},                             // first variant in byte order
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolvePath(c.input), c.expected) << c.input;
}

TEST_F(PathResolution, AbsolutePathsResolveFromTheRoot) {
    std::string upper = root_ + "/THEMES/DEFAULT/main.VEK";
    EXPECT_EQ(platform::resolvePath(upper.c_str()), root_ + "/Themes/Default/Main.vek");
    std::string windows = root_ + "\\themes\\default";
    EXPECT_EQ(platform::resolvePath(windows.c_str()), root_ + "/Themes/Default");
}

TEST_F(PathResolution, ExportedCallReportsLengthAndShortBuffers) {
    char out[64];
    DWORD n = VekResolvePath("themes\\default\\MAIN.vek", out, sizeof out);
    EXPECT_STREQ(out, "Themes/Default/Main.vek");
    EXPECT_EQ(n, strlen(out));
    char tiny[8];
    EXPECT_EQ(VekResolvePath("themes\\default\\MAIN.vek", tiny, sizeof tiny), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(VekResolvePath(nullptr, out, sizeof out), 0u);
}

TEST(AbsolutePath, FoldsDotsLexically) {
    const Case cases[] = {
        {"/a/b/../c/./d", "/a/c/d"},
        {"/../x", "/x"},
        {"/a/b/", "/a/b/"},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::absolutePath(c.input), c.expected) << c.input;
}

} // namespace
