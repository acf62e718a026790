// File calls: create dispositions, failures, reading, writing, searches, names and times.
#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs each test inside a fresh scratch folder.
class Files : public ::testing::Test {
protected:
    // Saves the working folder and moves into the scratch folder, so every relative name in a test
    // lands there; TearDown moves back.
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        oldCwd_ = cwd;
        ASSERT_EQ(chdir(root_.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldCwd_.c_str()), 0); }

    // Writes in binary mode so the bytes reach the file unchanged; get reads the whole file back
    // the same way.
    static void put(const char* name, const std::string& content) {
        std::ofstream(name, std::ios::binary) << content;
    }
    static std::string get(const char* name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const char* name) { return access(name, F_OK) == 0; }

    vektest::TempFolder folder_{"vek-files"};
    // Members initialize in declaration order, so folder_ must stay declared before root_, which
    // reads its path.
    const std::string root_ = folder_.path().string();
    std::string oldCwd_;
};

DWORD err() {
    return GetLastError();
}

// Describes one disposition case. contentAfter null means the file must not exist afterward, while
// "" means it exists and is empty.
struct OpenCase {
    DWORD disposition;
    bool existsBefore;
    bool succeeds;
    DWORD error; // last error after the call
    const char* contentAfter;
};

TEST_F(Files, CreateDispositionsFollowWindows) {
    // For example, CREATE_ALWAYS on an existing file succeeds, reports ERROR_ALREADY_EXISTS and
    // truncates "old" to "". OPEN_ALWAYS reports the same error but keeps "old".
    const OpenCase cases[] = {
        {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
    };
    for (const OpenCase& c : cases) {
        // Each case starts with no file, then optionally a file holding "old".
        unlink("f.dat");
        if (c.existsBefore) put("f.dat", "old");
        HANDLE file = CreateFile("f.dat", GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        // The error is read at once, before CloseHandle or the content check can change it.
        DWORD error = err();
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.succeeds) << c.disposition << c.existsBefore;
        EXPECT_EQ(error, c.error) << c.disposition << " " << c.existsBefore;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        if (c.contentAfter)
            EXPECT_EQ(get("f.dat"), c.contentAfter) << c.disposition;
        else
            EXPECT_FALSE(exists("f.dat")) << c.disposition;
    }
}

TEST_F(Files, OpenFailuresCarryWindowsErrors) {
    mkdir("folder", 0755);
    struct Case {
        const char* name;
        DWORD disposition;
        DWORD error;
    };
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND. A missing folder on the way
    // gives ERROR_PATH_NOT_FOUND, even when creating. A folder opened as a file gives
    // ERROR_ACCESS_DENIED, and the empty name counts as a missing path.
    const Case cases[] = {
        {"missing.txt", OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nofolder/x.txt", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"nofolder/x.txt", CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"folder", OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"", OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        HANDLE file = CreateFile(c.name, GENERIC_READ, 0, nullptr, c.disposition, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(err(), c.error) << c.name;
    }
}

TEST_F(Files, ReadWriteSeekAndTruncate) {
    HANDLE file =
        CreateFile("data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    DWORD high = 0;
    EXPECT_EQ(GetFileSize(file, &high), 11u);
    EXPECT_EQ(high, 0u);

    // FILE_END with -5 on the 11-byte file lands on 6, the start of "world", and the call returns
    // that position.
    EXPECT_EQ(SetFilePointer(file, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    ASSERT_TRUE(ReadFile(file, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buf, "world");
    ASSERT_TRUE(ReadFile(file, buf, sizeof buf, &n, nullptr)) << "end of file is not an error";
    EXPECT_EQ(n, 0u);

    EXPECT_EQ(SetFilePointer(file, 5, nullptr, FILE_BEGIN), 5u);
    // SetEndOfFile cuts the file at the pointer, leaving "hello".
    ASSERT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    // From position 5, moving by -2 gives 3.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_CURRENT), 3u);

    // 3 - 10 would be negative, so the seek fails.
    EXPECT_EQ(SetFilePointer(file, -10, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 3u) << "a failed seek moves nothing";

    // Positions past 4 GiB go through the high part.
    LONG highPart = 1;
    // With highPart 1 the target is 2^32 + 16. The call returns the low 32 bits, 16, and leaves
    // the high part at 1.
    EXPECT_EQ(SetFilePointer(file, 16, &highPart, FILE_BEGIN), 16u);
    EXPECT_EQ(highPart, 1);
    EXPECT_TRUE(FlushFileBuffers(file));
    CloseHandle(file);
    // Seeking past the end without writing leaves the file at its 5 bytes.
    EXPECT_EQ(get("data.bin"), "hello");
}

TEST_F(Files, HandlesRefuseWhatTheirAccessDoesNotAllow) {
    put("r.txt", "abc");
    HANDLE reader = CreateFile("r.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    // A handle opened only for reading refuses writes.
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(reader);
    HANDLE writer = CreateFile("r.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(writer);
    // After CloseHandle the same value is no longer a handle.
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    HANDLE event = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReadFile(event, &c, 1, &n, nullptr)) << "not a file";
    CloseHandle(event);
}

TEST_F(Files, NamesResolveWithoutRegardToCaseAndBackslashes) {
    mkdir("Data", 0755);
    put("Data/File.TXT", "payload");
    // "data\\file.txt" finds "Data/File.TXT": names match without regard to case, and backslashes
    // separate folders.
    HANDLE file = CreateFile("data\\file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buf[8] = {};
    DWORD n;
    ReadFile(file, buf, 7, &n, nullptr);
    EXPECT_STREQ(buf, "payload");
    CloseHandle(file);
    // A new file lands in the existing folder under the name as written.
    file = CreateFile("DATA\\New.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    EXPECT_TRUE(exists("Data/New.txt"));
    // Deleting by another spelling reaches the same file.
    EXPECT_TRUE(DeleteFile("data/NEW.TXT"));
    EXPECT_FALSE(exists("Data/New.txt"));
}

TEST_F(Files, ReadOnlyAttributeProtectsTheFile) {
    put("ro.txt", "keep");
    ASSERT_TRUE(SetFileAttributes("ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes("ro.txt") & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(CreateFile("ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    // CREATE_ALWAYS would truncate, so it is refused on a read-only file even for read access.
    EXPECT_EQ(CreateFile("ro.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_FALSE(DeleteFile("ro.txt"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    put("other.txt", "new");
    // Replacing the file by move or copy is refused too, and its content stays "keep".
    EXPECT_FALSE(MoveFileEx("other.txt", "ro.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(CopyFile("other.txt", "ro.txt", FALSE));
    EXPECT_EQ(get("ro.txt"), "keep");
    ASSERT_TRUE(SetFileAttributes("ro.txt", FILE_ATTRIBUTE_NORMAL));
    // Clearing the flag leaves exactly FILE_ATTRIBUTE_NORMAL, after which the delete succeeds.
    EXPECT_EQ(GetFileAttributes("ro.txt"), static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(DeleteFile("ro.txt"));
}

TEST_F(Files, DeleteMoveAndCopyReportWindowsErrors) {
    put("a.txt", "A");
    put("b.txt", "B");
    mkdir("dir", 0755);

    EXPECT_FALSE(DeleteFile("missing.txt"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFile("nofolder/missing.txt"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFile("dir"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    // MoveFile onto an existing file reports ERROR_ALREADY_EXISTS. CopyFile with failIfExists set
    // reports ERROR_FILE_EXISTS further down.
    EXPECT_FALSE(MoveFile("a.txt", "b.txt"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(get("b.txt"), "B");
    EXPECT_FALSE(MoveFile("missing.txt", "c.txt"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Only MOVEFILE_REPLACE_EXISTING lets the move overwrite b.txt; a.txt is gone afterward.
    EXPECT_TRUE(MoveFileEx("a.txt", "b.txt", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(get("b.txt"), "A");
    EXPECT_FALSE(exists("a.txt"));
    // "DIR" resolves to the existing "dir" folder.
    EXPECT_TRUE(MoveFile("b.txt", "DIR\\moved.txt"));
    EXPECT_EQ(get("dir/moved.txt"), "A");

    EXPECT_TRUE(CopyFile("dir/moved.txt", "copy.txt", TRUE));
    EXPECT_EQ(get("copy.txt"), "A");
    put("src.txt", "S");
    EXPECT_FALSE(CopyFile("src.txt", "copy.txt", TRUE));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(get("copy.txt"), "A");
    EXPECT_TRUE(CopyFile("src.txt", "copy.txt", FALSE));
    EXPECT_EQ(get("copy.txt"), "S");
    EXPECT_FALSE(CopyFile("missing.txt", "x.txt", FALSE));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(CopyFile("src.txt", "nofolder/x.txt", FALSE));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, FoldersAndTheirErrors) {
    EXPECT_TRUE(CreateDirectory("Sub", nullptr));
    EXPECT_FALSE(CreateDirectory("sub", nullptr)) << "the case-variant already exists";
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(CreateDirectory("none/deeper", nullptr));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // A folder reports exactly FILE_ATTRIBUTE_DIRECTORY, found here by a third spelling.
    EXPECT_EQ(GetFileAttributes("SUB"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));

    put("Sub/f", "x");
    // A non-empty folder gives ERROR_DIR_NOT_EMPTY, a file gives ERROR_DIRECTORY and a missing
    // name gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(RemoveDirectory("sub"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(RemoveDirectory("sub/F"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_DIRECTORY));
    EXPECT_FALSE(RemoveDirectory("gone"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_TRUE(DeleteFile("sub/f"));
    EXPECT_TRUE(RemoveDirectory("SUB"));

    EXPECT_EQ(GetFileAttributes("gone"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing parent folder turns the error into ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetFileAttributes("gone/x"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(Files, CurrentFolderAndFullPaths) {
    mkdir("Themes", 0755);
    char buf[4096];
    // On success the count excludes the terminator, so the first n bytes of buf are the whole
    // path.
    DWORD n = GetCurrentDirectory(sizeof buf, buf);
    EXPECT_EQ(std::string(buf, n), root_);
    // For a 3-byte buffer the call returns root_.size() + 1, which counts the terminator.
    EXPECT_EQ(GetCurrentDirectory(3, buf), root_.size() + 1) << "too small: the size needed";

    ASSERT_TRUE(SetCurrentDirectory("THEMES"));
    GetCurrentDirectory(sizeof buf, buf);
    // The reported path uses the folder's real case and forward slashes.
    EXPECT_EQ(std::string(buf), root_ + "/Themes");
    EXPECT_FALSE(SetCurrentDirectory("nowhere"));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    ASSERT_TRUE(SetCurrentDirectory(".."));

    LPSTR filePart = nullptr;
    // "themes\\..\\Themes\\Main.vek" collapses to root_/Themes/Main.vek, and filePart points into
    // buf at the last component.
    n = GetFullPathName("themes\\..\\Themes\\Main.vek", sizeof buf, buf, &filePart);
    EXPECT_EQ(std::string(buf, n), root_ + "/Themes/Main.vek");
    ASSERT_NE(filePart, nullptr);
    EXPECT_STREQ(filePart, "Main.vek");
}

TEST_F(Files, TemporaryNames) {
    char tempPath[MAX_PATH];
    DWORD n = GetTempPath(sizeof tempPath, tempPath);
    ASSERT_GT(n, 0u);
    // The temp folder ends in a separator, so a file name can be appended directly.
    EXPECT_EQ(tempPath[n - 1], '/');

    char a[MAX_PATH], b[MAX_PATH];
    // With uUnique 0 the call picks a number, creates the file and returns the number, so two
    // calls give two different names.
    UINT ua = GetTempFileName(".", "vekpatch", 0, a);
    UINT ub = GetTempFileName(".", "vekpatch", 0, b);
    ASSERT_NE(ua, 0u);
    ASSERT_NE(ub, 0u);
    EXPECT_STRNE(a, b);
    EXPECT_TRUE(exists(a)) << "a number chosen by the call reserves the file";
    // Only the first three letters of "vekpatch" go into the name.
    EXPECT_NE(std::strstr(a, "/vek"), nullptr) << "three letters of the prefix: " << a;
    EXPECT_EQ(std::string(a).substr(std::strlen(a) - 4), ".TMP");

    // A caller's number is returned as given and written in hexadecimal after the prefix: 0x1F2
    // gives "abc1F2.TMP".
    EXPECT_EQ(GetTempFileName(".", "abc", 0x1F2, a), 0x1F2u);
    EXPECT_STREQ(a, "./abc1F2.TMP");
    EXPECT_FALSE(exists(a)) << "a number given by the caller creates nothing";
}

TEST_F(Files, FileTimesRoundTrip) {
    HANDLE file = CreateFile("t.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    FILETIME written{0x12345670, 0x01D00000}; // a time in 2015, whole 100 ns units
    // Only the last-write time is set; the null creation and access pointers leave those times
    // alone.
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    FILETIME creation{}, access{}, lastWrite{};
    ASSERT_TRUE(GetFileTime(file, &creation, &access, &lastWrite));
    EXPECT_EQ(CompareFileTime(&lastWrite, &written), 0);
    CloseHandle(file);
}

// Collects every name that FindFirstFile and FindNextFile return for pattern. *error gets
// FindFirstFile's failure code, or else the code FindNextFile left when the entries ran out.
std::vector<std::string> listing(const char* pattern, DWORD* error) {
    std::vector<std::string> names;
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile(pattern, &data);
    if (search == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return names;
    }
    do {
        names.push_back(data.cFileName);
    } while (FindNextFile(search, &data));
    *error = GetLastError();
    FindClose(search);
    return names;
}

TEST_F(Files, FindPatternsMatchLikeWindows) {
    for (const char* name : {"Main.vek", "main2.VEK", "readme", "a.b.c", ".hidden"})
        put(name, "x");
    mkdir("Sub", 0755);
    put("Sub/inner.vek", "x");
    using Names = std::vector<std::string>;
    struct Case {
        const char* pattern;
        Names names;
        DWORD error;
    };
    // The expected lists fix the order: "." and ".." come first, then names compared without
    // regard to case. So "Main.vek" precedes "main2.VEK", because '.' sorts before '2'.
    const Names all = {".", "..", ".hidden", "a.b.c", "Main.vek", "main2.VEK", "readme", "Sub"};
    // "*.*" also matches names without a dot, and "*." keeps only names without an extension. "?"
    // stands for exactly one character, so "MAIN?.vek" skips "Main.vek". The search never
    // descends, so inner.vek appears only when its folder is named.
    const Case cases[] = {
        {"*", all, ERROR_NO_MORE_FILES},
        {"*.*", all, ERROR_NO_MORE_FILES},
        {"*.vek", {"Main.vek", "main2.VEK"}, ERROR_NO_MORE_FILES},
        {"MAIN?.vek", {"main2.VEK"}, ERROR_NO_MORE_FILES},
        {"?ain.*", {"Main.vek"}, ERROR_NO_MORE_FILES},
        {"*.", {".", "..", "readme", "Sub"}, ERROR_NO_MORE_FILES},
        {"a*c", {"a.b.c"}, ERROR_NO_MORE_FILES},
        {"readme", {"readme"}, ERROR_NO_MORE_FILES},
        {"SUB", {"Sub"}, ERROR_NO_MORE_FILES},
        {"sub\\*.VEK", {"inner.vek"}, ERROR_NO_MORE_FILES},
        {"nothing*", {}, ERROR_FILE_NOT_FOUND},
        {"missing\\*", {}, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        DWORD error = 0;
        EXPECT_EQ(listing(c.pattern, &error), c.names) << c.pattern;
        EXPECT_EQ(error, c.error) << c.pattern;
    }
}

TEST_F(Files, FindDataDescribesEachEntry) {
    put("five.txt", "12345");
    mkdir("folder", 0755);
    WIN32_FIND_DATA data;
    HANDLE search = FindFirstFile("FIVE.TXT", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    // The entry carries the name as stored, not as searched.
    EXPECT_STREQ(data.cFileName, "five.txt");
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL));
    // A search by exact name yields a single entry.
    EXPECT_FALSE(FindNextFile(search, &data));
    EXPECT_EQ(err(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(search));
    // A closed search handle is refused.
    EXPECT_FALSE(FindClose(search));
    search = FindFirstFile("folder", &data);
    EXPECT_EQ(data.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    FindClose(search);
}

} // namespace
