// Reading INI files: defaults, case, trimming, quotes, comments, duplicates, truncation and the
// zero-separated name lists, on CRLF and LF files alike.
#include <winerror.h>
#include <winbase.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The tests below depend on the exact order of these lines: the name lists expect "Server",
// "server" and "Other" in that order, and the keys in the order they appear here. SetUp ends each
// line, the last one included, with the parameter's terminator. The lines hold a comment, a key
// before any section, two sections whose names differ only in case, and a header missing its ']'.
const char* const kLines[] = {
    "; settings written by hand",
    "stray=before any section",
    "[Server]",
    "1 = vek.example.net  ",
    "Quoted=\"  spaced  \"",
    "Single='x'",
    "Mismatched=\"x'",
    "Empty=",
    "  Spaced Key   =   value with   inner   spaces\t",
    "Dup=first",
    "DUP=second",
    "Comment=; not a comment",
    "   ; indented comment=1",
    "Half=\"open",
    "NoEquals",
    "=no key",
    "",
    "[server]",
    "1=second section of that name",
    "[ Other ]",
    "Port=2601",
    "Hex=0x1F",
    "Neg=-5",
    "Junk=12abc",
    "Word=abc",
    "EmptyInt=",
    "QuotedInt=\"42\"",
    "Plus=+7",
    "[Broken",
    "AfterBroken=still Other",
};

// Each test runs twice: once with the file written with "\r\n" endings and once with "\n".
class ProfileRead : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        folder_ = temp_.path().string();
        // The home folder is set before anything is read, so every test has its own folder.
        setenv("VEK2_HOME", folder_.c_str(), 1);
        file_ = folder_ + "/vek2.ini";
        // Binary mode writes the chosen terminator into the file exactly as given.
        std::ofstream out(file_, std::ios::binary);
        for (const char* line : kLines)
            out << line << GetParam();
    }

    // The buffer is filled with '#' first. Because the returned count must equal strlen, the call
    // must have zero-terminated the text inside the first `size` bytes. `size` may be smaller than
    // 256 to test cutting, but must not be larger. An empty `file` means the fixture's vek2.ini.
    std::string read(const char* section, const char* key, const char* fallback = "dflt",
                     DWORD size = 256, const std::string& file = "") {
        char buffer[256];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        DWORD copied = GetPrivateProfileString(section, key, fallback, buffer, size,
                                               (file.empty() ? file_ : file).c_str());
        EXPECT_EQ(copied, std::strlen(buffer)) << "the count matches what was copied";
        return buffer;
    }

    // A zero-separated list, its terminators shown as '|'.
    std::string list(const char* section, DWORD size, DWORD* copied) {
        // The buffer is 512 bytes, and callers pass sizes up to 500.
        char buffer[512];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        *copied = GetPrivateProfileString(section, nullptr, "unused", buffer, size, file_.c_str());
        // Exactly `size` bytes are kept, including anything past the terminators. A '#' after the
        // final "||" therefore shows that nothing was written beyond the list.
        std::string shown(buffer, std::min<DWORD>(size, sizeof buffer));
        for (char& c : shown)
            c = c ? c : '|';
        return shown;
    }

    vektest::TempFolder temp_{"vek2-ini"};
    std::string folder_;
    std::string file_;
};

TEST_P(ProfileRead, ValuesAndDefaults) {
    // The cases pin down the reading rules. Sections and keys match without regard to case, and
    // blanks around them are trimmed. One matching pair of quotes is removed, but unmatched or
    // unclosed quotes are kept. The first duplicate key wins, and so does the first of two
    // same-named sections ("[server]" never shadows "[Server]"). ';' starts a comment only at the
    // start of a line, even after indentation. A key without '=' reads as empty. "[Broken" opens
    // no section, so AfterBroken still belongs to Other. The fallback loses its trailing blanks,
    // and a null fallback gives "".
    const struct {
        const char* section;
        const char* key;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"Server", "1", "dflt", "vek.example.net"},
        {"SERVER", "1", "dflt", "vek.example.net"},
        {"  Server ", " 1\t", "dflt", "vek.example.net"}, // names asked for are trimmed too
        {"Server", "Quoted", "dflt", "  spaced  "},
        {"Server", "Single", "dflt", "x"},
        {"Server", "Mismatched", "dflt", "\"x'"},
        {"Server", "Half", "dflt", "\"open"},
        {"Server", "Empty", "dflt", ""},
        {"Server", "spaced key", "dflt", "value with   inner   spaces"},
        {"Server", "Dup", "dflt", "first"},
        {"Server", "Comment", "dflt", "; not a comment"},
        {"Server", "; indented comment", "dflt", "dflt"},
        {"Server", "NoEquals", "dflt", ""},
        {"Server", "stray", "dflt", "dflt"},
        {"Server", "Port", "dflt", "dflt"},
        {"Other", "PORT", "dflt", "2601"},
        {"Broken", "AfterBroken", "dflt", "dflt"},
        {"Other", "AfterBroken", "dflt", "still Other"},
        {"Missing", "1", "dflt", "dflt"},
        {"Server", "Missing", "trailing blanks   ", "trailing blanks"},
        {"Server", "Missing", nullptr, ""},
    };
    // The message names the section and key, so a failure shows which case went wrong.
    for (const auto& c : cases) {
        EXPECT_EQ(read(c.section, c.key, c.fallback), c.expected)
            << "[" << c.section << "] " << c.key;
    }
}

TEST_P(ProfileRead, AMissingFileGivesTheDefaultAndSaysWhy) {
    // The last error is cleared first, so a value left over from an earlier call cannot make the
    // test pass.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(read("Server", "1", "vek.default", 256, folder_ + "/absent.ini"), "vek.default");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// `size` counts the terminating zero. "vek.example.net" has 15 characters, so it fits in 16 and 15
// keeps 14 of them. A size of 1 leaves just the zero. The fallback is cut the same way: size 3
// gives "df".
TEST_P(ProfileRead, ValuesAreCutToTheBuffer) {
    const struct {
        const char* key;
        DWORD size;
        const char* expected;
    } cases[] = {
        {"1", 16, "vek.example.net"}, {"1", 15, "vek.example.ne"}, {"1", 2, "v"}, {"1", 1, ""},
        {"Missing", 3, "df"},         {"Missing", 5, "dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read("Server", c.key, "dflt", c.size), c.expected) << c.key << " " << c.size;
    }
    // With a size of 0 the call returns 0 and writes nothing, not even a zero, so the single char
    // is still '#'.
    char untouched = '#';
    EXPECT_EQ(GetPrivateProfileString("Server", "1", "", &untouched, 0, file_.c_str()), 0u);
    EXPECT_EQ(untouched, '#');
}

// A null section lists the section names in file order, each spelled as written; "[Broken" is not
// among them. A section's key list keeps both "Dup" and "DUP", trims the "Spaced Key" name, and
// leaves out comments, the key that comes before any section and the "=no key" line. A missing
// section gives just the two terminators.
TEST_P(ProfileRead, NullSectionOrKeyListsNames) {
    const struct {
        const char* section;
        std::string expected;
    } cases[] = {
        {nullptr, "Server|server|Other||"},
        {"Other", "Port|Hex|Neg|Junk|Word|EmptyInt|QuotedInt|Plus|AfterBroken||"},
        {"Server", "1|Quoted|Single|Mismatched|Empty|Spaced Key|Dup|DUP|Comment|Half|NoEquals||"},
        {"Missing", "||"},
    };
    for (const auto& c : cases) {
        DWORD copied = 0;
        std::string shown = list(c.section, 500, &copied);
        // One byte past the expected list is compared as well: it must still be '#'.
        EXPECT_EQ(shown.substr(0, c.expected.size() + 1), c.expected + "#")
            << (c.section ? c.section : "sections");
        // The count leaves out the list's final zero; an empty list counts nothing.
        EXPECT_EQ(copied, c.expected.size() == 2 ? 0 : c.expected.size() - 1);
    }
}

// When the list does not fit, the last name is cut short so the buffer can still end in two zeros.
// The count is then size - 2. At size 20, "Othe" plus two zeros fills all 20 bytes and the count
// is 18. Size 21 holds the whole list, and the count is 20.
TEST_P(ProfileRead, ACutListStillEndsInTwoZeros) {
    const struct {
        DWORD size;
        const char* expected;
        DWORD copied;
    } cases[] = {
        {21, "Server|server|Other||", 20},
        {20, "Server|server|Othe||", 18},
        {10, "Server|s||", 8},
        {3, "S||", 1},
        {2, "||", 0},
    };
    for (const auto& c : cases) {
        DWORD copied = 0;
        EXPECT_EQ(list(nullptr, c.size, &copied).substr(0, c.size), c.expected) << c.size;
        EXPECT_EQ(copied, c.copied) << c.size;
    }
}

// The section is given as "other" to check that case is ignored here too. Parsing reads a leading
// number: "0x1F" gives 31 and "12abc" gives 12. A value that is not a number ("abc") gives 0, not
// the fallback. Only an empty value or a missing key gives the fallback. Quotes are removed before
// parsing, and negative values come back as their UINT form.
TEST_P(ProfileRead, Numbers) {
    const struct {
        const char* key;
        INT fallback;
        UINT expected;
    } cases[] = {
        {"Port", 0, 2601},
        {"Hex", 0, 31},
        {"Neg", 0, static_cast<UINT>(-5)},
        {"Junk", 0, 12},
        {"Word", 9, 0},
        {"EmptyInt", 9, 9},
        {"QuotedInt", 0, 42},
        {"Plus", 0, 7},
        {"Missing", 1080, 1080},
        {"Missing", -1, static_cast<UINT>(-1)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPrivateProfileInt("other", c.key, c.fallback, file_.c_str()), c.expected)
            << c.key;
    }
    // A missing file gives the fallback.
    EXPECT_EQ(GetPrivateProfileInt("Other", "Port", 5, (folder_ + "/absent.ini").c_str()), 5u);
}

TEST_P(ProfileRead, SectionEntriesAndNames) {
    char buffer[128];
    // The entries are "key=value" lines exactly as stored; "Hex" comes back as the text "0x1F",
    // not converted.
    DWORD copied = GetPrivateProfileSection("other", buffer, sizeof buffer, file_.c_str());
    std::string entries(buffer, copied);
    EXPECT_EQ(entries.substr(0, 30), std::string("Port=2601\0Hex=0x1F\0Neg=-5\0Junk", 30));
    // The zero at `copied` and the zero before it together end the list, so the count leaves out
    // the final zero.
    EXPECT_EQ(buffer[copied], '\0');
    EXPECT_EQ(buffer[copied - 1], '\0');

    char server[256];
    copied = GetPrivateProfileSection("Server", server, sizeof server, file_.c_str());
    // The 21 bytes are Server's last two entries and the final double zero; "NoEquals" keeps no
    // '='.
    std::string tail("Half=\"open\0NoEquals\0\0", 21);
    ASSERT_GE(copied + 1, tail.size());
    // The start of the comparison, server + copied + 1 - tail.size(), lines up the tail's last
    // byte with the final zero at server[copied].
    EXPECT_EQ(std::string(server + copied + 1 - tail.size(), tail.size()), tail)
        << "a key alone is listed without '='";

    copied = GetPrivateProfileSectionNames(buffer, sizeof buffer, file_.c_str());
    // copied + 1 takes the final zero into the comparison.
    EXPECT_EQ(std::string(buffer, copied + 1), std::string("Server\0server\0Other\0\0", 21));
}

TEST_P(ProfileRead, NamesGoThroughThePathResolver) {
    fs::create_directories(folder_ + "/Themes/Default");
    fs::copy_file(file_, folder_ + "/Themes/Default/theme.ini");
    // Backslashes and a different case throughout must still find the file created with forward
    // slashes.
    std::string spelled = folder_ + "\\THEMES\\default\\Theme.INI";
    EXPECT_EQ(read("Server", "1", "dflt", 256, spelled), "vek.example.net");

    // A name without a folder is taken from the current folder, the program folder.
    fs::path before = fs::current_path();
    // The current folder is restored afterwards. The check in between is an EXPECT, which does not
    // stop the test, so the restore always runs.
    fs::current_path(folder_);
    EXPECT_EQ(read("Other", "Port", "dflt", 256, "VEK2.ini"), "2601");
    fs::current_path(before);
}

INSTANTIATE_TEST_SUITE_P(LineEndings, ProfileRead, ::testing::Values("\r\n", "\n"),
                         [](const auto& info) {
                             // The instance is named CRLF or LF after the parameter's first
                             // character.
                             return std::string(info.param[0] == '\r' ? "CRLF" : "LF");
                         });

// Files are outside input: whatever they hold, reading gives an answer and writing keeps the rest.
TEST(ProfileReadDamaged, OddFilesAreReadWithoutHarm) {
    vektest::TempFolder temp("vek2-ini");
    std::string folder = temp.path().string();
    std::string file = folder + "/odd.ini";
    // Each string is a whole file. They include embedded zeros, lone brackets, an empty section
    // name, a key on its header's line, bare CRs, lines made only of '=', a key and a value of
    // 100000 characters with no final newline, 3000 '[' and bytes above 0x7F.
    const std::string contents[] = {
        std::string("[S]\0\nk=v\0w\n", 12),
        "[",
        "]",
        "[]\nk=v\n",
        "[S]k=v\n",
        "\r\r\n\n\r",
        "=\n==\n[S]\n==\n",
        "[S]\n" + std::string(100000, 'k') + "=" + std::string(100000, 'v'),
        std::string(3000, '['),
        "\xff\xfe[\x80]\n\x81=\x82\n",
    };
    // Every entry point is used on each file. Only the size of the value is checked, and then a
    // write must succeed and read back. A damaged file must still accept new keys.
    for (const std::string& text : contents) {
        // Truncating replaces the previous case's file, including the key that case added.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        char buffer[64];
        GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
        GetPrivateProfileString("S", nullptr, "", buffer, sizeof buffer, file.c_str());
        DWORD copied = GetPrivateProfileString("S", "k", "", buffer, sizeof buffer, file.c_str());
        // Even the 100000-character value must be cut to fit the 64-byte buffer.
        EXPECT_LT(copied, sizeof buffer);
        GetPrivateProfileSection("S", buffer, sizeof buffer, file.c_str());
        GetPrivateProfileInt("S", "k", 0, file.c_str());
        EXPECT_TRUE(WritePrivateProfileString("S", "added", "1", file.c_str()));
        EXPECT_EQ(GetPrivateProfileInt("S", "added", 0, file.c_str()), 1u);
    }
}

TEST(ProfileReadMarks, AByteOrderMarkIsSkipped) {
    vektest::TempFolder temp("vek2-ini");
    std::string folder = temp.path().string();
    std::string file = folder + "/theme.ini";
    // The leading three bytes are the mark the test name refers to. "[Info]" must still be
    // recognised on the first line.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF[Info]\r\nBuild=646\r\n";
    EXPECT_EQ(GetPrivateProfileInt("Info", "Build", 0, file.c_str()), 646u);
}

} // namespace
