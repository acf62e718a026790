// SHGetFileInfo: display and type names from the registry's classes or the desktop's MIME
// database, and icons at the two system sizes.
#include <shellapi.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each test gets its own temporary folder with a home folder, a folder named Folder and two small
// files; VEK2_HOME is set to the home folder before any lookup.
class FileInfoTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = temp_.path();
        fs::create_directories(root_ / "home");
        fs::create_directories(root_ / "Folder");
        setenv("VEK2_HOME", (root_ / "home").c_str(), 1);
        std::ofstream((root_ / "notes.txt").string()) << "plain text\n";
        std::ofstream((root_ / "report.vekdoc").string()) << "ours\n";
    }
    std::string path(const char* name) const { return (root_ / name).string(); }
    vektest::TempFolder temp_{"vek2-info"};
    fs::path root_;
};

TEST_F(FileInfoTest, DisplayNameIsTheLastComponentAsTheFileSystemHasIt) {
    SHFILEINFO info{};
    // The name is asked for in upper case, but the display name keeps the spelling on disk.
    ASSERT_TRUE(SHGetFileInfo(path("NOTES.TXT").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    EXPECT_STREQ(info.szDisplayName, "notes.txt") << "the name is found without regard to case";
    ASSERT_TRUE(
        SHGetFileInfo((path("Folder") + "/").c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME));
    EXPECT_STREQ(info.szDisplayName, "Folder");
}

TEST_F(FileInfoTest, TypeNamesComeFromTheClassesKeyFirst) {
    HKEY key;
    // The extension's default value names a class, and that class's default value is the type name
    // SHGFI_TYPENAME reports.
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, ".vekdoc", &key), ERROR_SUCCESS);
    RegSetValue(key, nullptr, REG_SZ, "VekDoc.1", 0);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKey(HKEY_CLASSES_ROOT, "VekDoc.1", &key), ERROR_SUCCESS);
    RegSetValue(key, nullptr, REG_SZ, "VEK Test Document", 0);
    RegCloseKey(key);
    SHFILEINFO info{};
    ASSERT_TRUE(
        SHGetFileInfo(path("report.vekdoc").c_str(), 0, &info, sizeof info, SHGFI_TYPENAME));
    EXPECT_STREQ(info.szTypeName, "VEK Test Document");
}

struct TypeCase {
    const char* what;
    const char* name;
    DWORD attributes;
    const char* type; // nullptr: the MIME database's name, whatever it is
};

// Reuses FileInfoTest's folder and environment for every case of the list below.
class FileTypeTest : public FileInfoTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(FileTypeTest, NamesWithFileAttributesNeedNoFile) {
    const TypeCase& c = GetParam();
    SHFILEINFO info{};
    // With SHGFI_USEFILEATTRIBUTES the paths need not exist: names come from the given attributes
    // and the extension alone.
    ASSERT_TRUE(SHGetFileInfo(c.name, c.attributes, &info, sizeof info,
                              SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME | SHGFI_DISPLAYNAME));
    // An unknown extension is named after itself in upper case: data.qqzx gives QQZX File.
    if (c.type)
        EXPECT_STREQ(info.szTypeName, c.type);
    else
        EXPECT_GT(strlen(info.szTypeName), 0u);
    EXPECT_STRNE(info.szDisplayName, "");
}

INSTANTIATE_TEST_SUITE_P(
    Types, FileTypeTest,
    ::testing::Values(TypeCase{"unknown_extension_is_named_after_it", "C:\\nowhere\\data.qqzx",
                               FILE_ATTRIBUTE_NORMAL, "QQZX File"},
                      TypeCase{"no_extension_is_a_file", "/nowhere/README-NOEXT-qqzx",
                               FILE_ATTRIBUTE_NORMAL, nullptr},
                      TypeCase{"folders_are_file_folders", "/nowhere/stuff.d",
                               FILE_ATTRIBUTE_DIRECTORY, "File folder"},
                      TypeCase{"known_types_take_the_desktops_name", "/nowhere/picture.png",
                               FILE_ATTRIBUTE_NORMAL, nullptr}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(FileInfoTest, IconsComeAtTheLargeAndSmallSystemSizes) {
    struct Size {
        UINT flag;
        int metric;
    };
    // Each icon flag is paired with the metric its width must match; both sides are checked, for a
    // file and for a folder.
    for (Size s : {Size{SHGFI_LARGEICON, SM_CXICON}, Size{SHGFI_SMALLICON, SM_CXSMICON}}) {
        for (const char* name : {"notes.txt", "Folder"}) {
            SCOPED_TRACE(name);
            SHFILEINFO info{};
            ASSERT_TRUE(
                SHGetFileInfo(path(name).c_str(), 0, &info, sizeof info, SHGFI_ICON | s.flag));
            ASSERT_NE(info.hIcon, nullptr);
            ICONINFO parts{};
            ASSERT_TRUE(GetIconInfo(info.hIcon, &parts));
            BITMAP bitmap{};
            GetObject(parts.hbmColor, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, GetSystemMetrics(s.metric));
            EXPECT_EQ(bitmap.bmHeight, GetSystemMetrics(s.metric));
            // GetIconInfo returns bitmaps the caller owns, so both are deleted before the icon
            // itself is destroyed.
            DeleteObject(parts.hbmColor);
            DeleteObject(parts.hbmMask);
            EXPECT_TRUE(DestroyIcon(info.hIcon));
        }
    }
}

TEST_F(FileInfoTest, MissingFilesAndBadArgumentsFail) {
    SHFILEINFO info{};
    SetLastError(0);
    EXPECT_EQ(SHGetFileInfo(path("missing.txt").c_str(), 0, &info, sizeof info, SHGFI_TYPENAME),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(SHGetFileInfo(nullptr, 0, &info, sizeof info, SHGFI_TYPENAME), 0u);
    // A cbFileInfo of 4 is smaller than the record, so the call fails before filling anything.
    EXPECT_EQ(SHGetFileInfo(path("notes.txt").c_str(), 0, &info, 4, SHGFI_TYPENAME), 0u)
        << "a record too small";
    // A null record with no flags asks only whether the path exists, answered with a nonzero
    // result.
    EXPECT_NE(SHGetFileInfo(path("notes.txt").c_str(), 0, nullptr, 0, 0), 0u)
        << "no record: only whether the file exists";
}

} // namespace
