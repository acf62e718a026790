// Writing INI files: creating file, section and key, replacing and deleting, keeping every other
// line as it was, refusing what would not read back, and rewriting safely beside other writers.
#include <winerror.h>
#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// SetUp creates no file: each test starts with vek2.ini missing and writes it with put() or with a
// first write.
class ProfileWrite : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = temp_.path().string();
        setenv("VEK2_HOME", folder_.c_str(), 1);
        file_ = folder_ + "/vek2.ini";
    }

    // An ofstream truncates the file, so put() replaces the whole file. Binary mode keeps the
    // given line endings.
    void put(const std::string& text) { std::ofstream(file_, std::ios::binary) << text; }
    std::string contents() const {
        std::stringstream text;
        // The file is read raw, so the tests can compare line endings and blank lines byte for
        // byte.
        text << std::ifstream(file_, std::ios::binary).rdbuf();
        return text.str();
    }
    BOOL write(const char* section, const char* key, const char* value) {
        return WritePrivateProfileString(section, key, value, file_.c_str());
    }
    // Lists the folder, so the tests can check that a rewrite left no temporary file beside
    // vek2.ini.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    vektest::TempFolder temp_{"vek2-ini"};
    std::string folder_;
    std::string file_;
};

TEST_F(ProfileWrite, CreatesTheFileAndSection) {
    ASSERT_TRUE(write("Server", "1", "vek.example.net"));
    // A newly created file uses "\r\n" endings.
    EXPECT_EQ(contents(), "[Server]\r\n1=vek.example.net\r\n");
    ASSERT_TRUE(write("Proxy", "Port", "1080"));
    // A new section is added after a blank line at the end of the file.
    EXPECT_EQ(contents(), "[Server]\r\n1=vek.example.net\r\n\r\n[Proxy]\r\nPort=1080\r\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>({"vek2.ini"})) << "no temporary left";
}

TEST_F(ProfileWrite, EditsChangeOnlyTheirLine) {
    // The starting file uses "\n", and every expected result keeps "\n". Edits follow the file's
    // own endings.
    const std::string before = "; kept\n"
                               "[Server]\n"
                               "1 = old.host ; note\n"
                               "Backup=two\n"
                               "\n"
                               "[Other]\n"
                               "x=1\n";
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        {"replace, keeping the key's spelling", "SERVER", "1", "new.host",
         "; kept\n[Server]\n1=new.host\nBackup=two\n\n[Other]\nx=1\n"},
        {"add after the section's last key", "server", "Port", "2601",
         "; kept\n[Server]\n1 = old.host ; note\nBackup=two\nPort=2601\n\n[Other]\nx=1\n"},
        {"delete a key", "Server", "backup", nullptr,
         "; kept\n[Server]\n1 = old.host ; note\n\n[Other]\nx=1\n"},
        {"delete a section", "Server", nullptr, nullptr, "; kept\n[Other]\nx=1\n"},
        {"new section at the end", "New", "k", "v",
         "; kept\n[Server]\n1 = old.host ; note\nBackup=two\n\n[Other]\nx=1\n\n[New]\nk=v\n"},
        {"value written as given", "Other", "x", " spaced ",
         "; kept\n[Server]\n1 = old.host ; note\nBackup=two\n\n[Other]\nx= spaced \n"},
        {"empty value", "Other", "x", "",
         "; kept\n[Server]\n1 = old.host ; note\nBackup=two\n\n[Other]\nx=\n"},
    };
    // Each case starts again from `before`. Replacing rewrites the whole line as key=value under
    // the stored spelling "1", dropping the spaces and the "; note". A new key goes after the
    // section's last key, before the blank line. Deleting a section also drops the blank line that
    // followed it.
    for (const auto& c : cases) {
        put(before);
        EXPECT_TRUE(write(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(contents(), c.after) << c.what;
    }
}

TEST_F(ProfileWrite, WrittenValuesReadBack) {
    ASSERT_TRUE(write("Server", "1", "first"));
    ASSERT_TRUE(write("Server", "1", "second"));
    char buffer[64];
    // The count of 6 is strlen("second"): the second write replaced the first value and added no
    // second line.
    EXPECT_EQ(GetPrivateProfileString("server", "1", "", buffer, sizeof buffer, file_.c_str()), 6u);
    EXPECT_STREQ(buffer, "second");
    // A null value deletes the key, so the next read falls back to "gone".
    ASSERT_TRUE(write("Server", "1", nullptr));
    GetPrivateProfileString("Server", "1", "gone", buffer, sizeof buffer, file_.c_str());
    EXPECT_STREQ(buffer, "gone");
}

TEST_F(ProfileWrite, DeletingWhatIsMissingChangesNothing) {
    EXPECT_TRUE(write("Server", "1", nullptr));
    EXPECT_TRUE(write("Server", nullptr, nullptr));
    // Deleting from a file that does not exist still succeeds, and no file is created.
    EXPECT_FALSE(fs::exists(file_)) << "nothing to delete creates no file";
    put("[Server]\r\n1=a\r\n");
    EXPECT_TRUE(write("Server", "2", nullptr));
    EXPECT_TRUE(write("Other", nullptr, nullptr));
    // The file must be byte-identical, which also shows it was not rewritten with other line
    // endings.
    EXPECT_EQ(contents(), "[Server]\r\n1=a\r\n");
}

TEST_F(ProfileWrite, RefusesWhatWouldNotReadBack) {
    put("[Server]\r\n1=a\r\n");
    const struct {
        const char* what;
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"line break in a value", "Server", "1", "a\r\n[Injected]"},
        {"line break in a section", "Ser\nver", "1", "a"},
        {"'=' in a key", "Server", "a=b", "c"},
        {"key read as a section", "Server", "[x]", "c"},
        {"key read as a comment", "Server", ";x", "c"},
        {"blank key", "Server", "  ", "c"},
        {"blank section", " ", "k", "c"},
        {"no section", nullptr, "k", "c"},
    };
    // The last error is reset before each case, so each case must set ERROR_INVALID_PARAMETER
    // itself.
    for (const auto& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(write(c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
    }
    EXPECT_EQ(contents(), "[Server]\r\n1=a\r\n");
    // A call with all three arguments null writes nothing and succeeds.
    EXPECT_TRUE(write(nullptr, nullptr, nullptr)) << "a flush has nothing to do";
}

TEST_F(ProfileWrite, AMissingFolderFails) {
    SetLastError(ERROR_SUCCESS);
    std::string file = folder_ + "/no/such/vek2.ini";
    EXPECT_FALSE(WritePrivateProfileString("Server", "1", "x", file.c_str()));
    // The call does not create missing folders; it fails with ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(ProfileWrite, NamesGoThroughThePathResolverAndLinksSurvive) {
    fs::create_directories(folder_ + "/Themes/Default");
    std::string theme = folder_ + "/Themes/Default/theme.ini";
    std::ofstream(theme, std::ios::binary) << "[Info]\r\nBuild=640\r\n";
    std::string spelled = folder_ + "\\themes\\DEFAULT\\Theme.ini";
    ASSERT_TRUE(WritePrivateProfileString("Info", "Build", "646", spelled.c_str()));
    EXPECT_EQ(GetPrivateProfileInt("Info", "Build", 0, theme.c_str()), 646u);
    // The spelled path resolved to the existing file; no new "themes" folder was made.
    EXPECT_FALSE(fs::exists(folder_ + "/themes")) << "the existing file was found and rewritten";

    // Once vek2.ini is a link to theme.ini, a write must update the target and leave the link in
    // place.
    fs::create_symlink(theme, file_);
    ASSERT_TRUE(write("Info", "Build", "647"));
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(GetPrivateProfileInt("Info", "Build", 0, theme.c_str()), 647u);
}

TEST_F(ProfileWrite, WritersInSeveralProcessesLoseNoKey) {
    // Four processes each write 15 distinct keys into one section at the same time, so all 60 must
    // read back.
    constexpr int kWriters = 4;
    constexpr int kKeysEach = 15;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        pid_t pid = fork();
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kKeysEach; ++i) {
                std::string key = "w" + std::to_string(writer) + "_" + std::to_string(i);
                failures += !write("Shared", key.c_str(), std::to_string(i).c_str());
            }
            // _exit skips the child's static destructors and atexit handlers, so the exit status
            // reports only whether writes failed.
            _exit(failures ? 1 : 0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        for (int i = 0; i < kKeysEach; ++i) {
            std::string key = "w" + std::to_string(writer) + "_" + std::to_string(i);
            // The fallback of -1 becomes the UINT maximum, so a missing key can never match any i
            // from 0 to 14.
            ASSERT_EQ(GetPrivateProfileInt("Shared", key.c_str(), -1, file_.c_str()),
                      static_cast<UINT>(i))
                << key;
        }
    }
    EXPECT_EQ(folderEntries(), std::vector<std::string>({"vek2.ini"}));
}

} // namespace
