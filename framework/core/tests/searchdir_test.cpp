// Finding a file by name under a folder.
#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "vekapi.h"

#include <filesystem>

namespace {

// Builds a small tree: top.txt at the root and in b, Wanted.DAT two levels down under a, and
// other.txt in b.
class SearchDir : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* dir : {"a", "a/deep", "b"})
            std::filesystem::create_directories(folder_.path(dir));
        for (const char* file : {"top.txt", "a/deep/Wanted.DAT", "b/other.txt", "b/top.txt"})
            writeFileBytes(folder_.path(file), {1});
    }
    // dir() alone gives the temp root with a trailing separator, as the expected results show. A
    // sub path is joined onto that root.
    std::string dir(const std::string& sub = "") const { return folder_.path(sub); }

    TempFolder folder_;
};

TEST_F(SearchDir, FindsAFileInTheFolderItself) {
    // FALSE limits the search to the folder itself.
    LPSTR found = vekSearchDir(dir().c_str(), "top.txt", FALSE);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), dir() + "top.txt");
}

TEST_F(SearchDir, RecursesOnlyWhenAsked) {
    EXPECT_EQ(vekSearchDir(dir().c_str(), "wanted.dat", FALSE), nullptr);
    // The name matches without regard to case, so wanted.dat finds Wanted.DAT, but only with
    // recursion on.
    LPSTR found = vekSearchDir(dir().c_str(), "wanted.dat", TRUE);
    ASSERT_NE(found, nullptr);
    // The name as asked for, under the folder it was found in; the layer resolves its case.
    EXPECT_EQ(std::string(found), dir() + "a/deep/wanted.dat");
    EXPECT_TRUE(fileExists(std::filesystem::path(dir() + "a/deep/Wanted.DAT").string()));
}

TEST_F(SearchDir, FoldersAreNotFiles) {
    // deep names a folder, so it never counts as a match.
    EXPECT_EQ(vekSearchDir(dir().c_str(), "deep", TRUE), nullptr);
}

TEST_F(SearchDir, MissingNamesAndFoldersFindNothing) {
    EXPECT_EQ(vekSearchDir(dir().c_str(), "absent.txt", TRUE), nullptr);
    EXPECT_EQ(vekSearchDir(dir("nowhere/").c_str(), "top.txt", TRUE), nullptr);
    // A null folder or a null name gives null.
    EXPECT_EQ(vekSearchDir(NULL, "top.txt", TRUE), nullptr);
    EXPECT_EQ(vekSearchDir(dir().c_str(), NULL, TRUE), nullptr);
}

TEST_F(SearchDir, AFolderWithoutATrailingSeparatorStillJoinsProperly) {
    // b has no trailing separator, so a / is put between folder and name: b/OTHER.TXT.
    std::string bare = dir("b");
    LPSTR found = vekSearchDir(bare.c_str(), "OTHER.TXT", FALSE);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), bare + "/OTHER.TXT");
}

TEST_F(SearchDir, BackslashFoldersResolve) {
    // A backslash-terminated folder is returned unchanged at the front of the result, and / joins
    // the deeper part.
    std::string windowsStyle = dir() + "a\\";
    LPSTR found = vekSearchDir(windowsStyle.c_str(), "wanted.dat", TRUE);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found), windowsStyle + "deep/wanted.dat");
}

TEST_F(SearchDir, EveryCallReusesOneResultBuffer) {
    LPSTR first = vekSearchDir(dir().c_str(), "top.txt", FALSE);
    LPSTR second = vekSearchDir(dir("b/").c_str(), "other.txt", FALSE);
    // Every call returns a pointer into the same buffer, so first now holds the second answer.
    // Copy a result before searching again.
    EXPECT_EQ(first, second);
}

} // namespace
