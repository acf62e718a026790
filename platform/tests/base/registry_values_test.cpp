// Registry values: typed raw bytes, buffer-size rules, names without case, enumeration order.
#include <winerror.h>
#include <winreg.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Each test gets a fresh database and key_, a writable handle to Software\VEK2\1000 opened in
// SetUp and closed in TearDown.
class RegistryValues : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = temp_.path().string();
        setenv("VEK2_HOME", home_.c_str(), 1);
        ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000", 0, nullptr, 0,
                                 KEY_ALL_ACCESS, nullptr, &key_, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override { RegCloseKey(key_); }

    // The size passed is data.size(), so embedded zeros are stored and no terminator is added.
    LONG set(const char* name, DWORD type, const Bytes& data) {
        return RegSetValueEx(key_, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                             static_cast<DWORD>(data.size()));
    }

    // Reads a value whole: size first, then the bytes.
    Bytes get(HKEY key, const char* name, DWORD* type = nullptr) {
        // The first query passes no buffer and learns only the size. The buffer is then filled
        // with a marker byte, read again, and the returned size must match, which catches any
        // difference between the announced and the delivered length.
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueEx(key, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
        Bytes data(size, '\x7f');
        EXPECT_EQ(
            RegQueryValueEx(key, name, nullptr, type, reinterpret_cast<BYTE*>(data.data()), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(size, data.size());
        return data;
    }

    vektest::TempFolder temp_{"vek2-reg"};
    std::string home_;
    HKEY key_ = nullptr;
};

// One value to write and expect back unchanged, with its type.
struct RoundTrip {
    const char* name;
    DWORD type;
    Bytes data;
};

// Byte strings with zeros inside are built with explicit lengths, since the plain const char*
// constructor would stop at the first zero. userRecord holds i * 7 cut to a byte, e.g. index 40
// gives 24. Strings are stored already terminated, so they must come back byte for byte.
TEST_F(RegistryValues, EveryTypeComesBackWithItsTypeAndBytes) {
    Bytes userRecord(604, '\0');
    for (size_t i = 0; i < userRecord.size(); ++i)
        userRecord[i] = static_cast<char>(i * 7);
    const RoundTrip cases[] = {
        {"Theme", REG_SZ, Bytes("Default\0", 8)},
        {"Path", REG_EXPAND_SZ, Bytes("%TEMP%\\vek\0", 11)},
        {"CurrID", REG_DWORD, Bytes("\xe8\x03\x00\x00", 4)},
        {"Big", REG_DWORD_BIG_ENDIAN, Bytes("\x00\x00\x03\xe8", 4)},
        {"UInfo", REG_BINARY, userRecord},
        {"PW", REG_BINARY, Bytes("secret\0\0\0\0\xff", 11)},
        {"Empty", REG_BINARY, Bytes()},
        {"Servers", REG_MULTI_SZ, Bytes("one\0two\0\0", 9)},
        {"Count", REG_QWORD, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08", 8)},
        {"Raw", REG_NONE, Bytes("\x00\x01", 2)},
    };
    for (const RoundTrip& c : cases)
        ASSERT_EQ(set(c.name, c.type, c.data), ERROR_SUCCESS);
    HKEY again = nullptr;
    // The key is opened again under a lowercase path, so the lookup must ignore case.
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\vek2\\1000", 0, KEY_READ, &again),
              ERROR_SUCCESS);
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from a value that is no registry type shows whether the query really wrote the
        // type.
        DWORD type = 0xdead;
        EXPECT_EQ(get(again, c.name, &type), c.data);
        EXPECT_EQ(type, c.type);
    }
    RegCloseKey(again);
}

// A 10-byte value: buffers of 0, 4 or 9 bytes get ERROR_MORE_DATA, 10 or 64 succeed, and every
// call reports the size 10 and the type. The '#' at byte 10 must survive a successful read.
TEST_F(RegistryValues, TooSmallABufferGetsMoreDataAndTheSizeItNeeds) {
    ASSERT_EQ(set("Pos", REG_BINARY, Bytes("0123456789", 10)), ERROR_SUCCESS);
    struct Case {
        DWORD offered;
        LONG result;
    } cases[] = {{0, ERROR_MORE_DATA},
                 {4, ERROR_MORE_DATA},
                 {9, ERROR_MORE_DATA},
                 {10, ERROR_SUCCESS},
                 {64, ERROR_SUCCESS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        char buffer[64];
        std::fill(std::begin(buffer), std::end(buffer), '#');
        DWORD size = c.offered;
        DWORD type = 0;
        EXPECT_EQ(
            RegQueryValueEx(key_, "Pos", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            c.result);
        EXPECT_EQ(size, 10u);
        EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(Bytes(buffer, 10), "0123456789");
            EXPECT_EQ(buffer[10], '#') << "nothing written past the value";
        }
    }
}

// REG_SZ and REG_EXPAND_SZ gain one zero when stored without it; REG_MULTI_SZ is padded to end in
// two zeros, so "a\0b" (3 bytes) reads as 5. An empty REG_SZ reads as a lone zero, and REG_BINARY
// is never changed.
TEST_F(RegistryValues, StringsAreHandedOutTerminatedEvenWhenStoredWithout) {
    const struct {
        DWORD type;
        Bytes stored;
        Bytes read;
    } cases[] = {
        {REG_SZ, Bytes("abc", 3), Bytes("abc\0", 4)},
        {REG_SZ, Bytes("abc\0", 4), Bytes("abc\0", 4)},
        {REG_SZ, Bytes(), Bytes("\0", 1)},
        {REG_EXPAND_SZ, Bytes("%x%", 3), Bytes("%x%\0", 4)},
        {REG_MULTI_SZ, Bytes("a\0b", 3), Bytes("a\0b\0\0", 5)},
        {REG_MULTI_SZ, Bytes("a\0b\0", 4), Bytes("a\0b\0\0", 5)},
        {REG_MULTI_SZ, Bytes("a\0b\0\0", 5), Bytes("a\0b\0\0", 5)},
        {REG_BINARY, Bytes("abc", 3), Bytes("abc", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(set("Text", c.type, c.stored), ERROR_SUCCESS);
        EXPECT_EQ(get(key_, "Text"), c.read);
    }
}

// "Default" stored as 7 bytes: 7 bytes are accepted and filled without a terminator, 8 get the
// terminator, and 6 fail while reporting 8, the terminated size.
TEST_F(RegistryValues, AStringStoredUnterminatedStillFitsABufferOfItsStoredSize) {
    ASSERT_EQ(set("Theme", REG_SZ, Bytes("Default", 7)), ERROR_SUCCESS);
    const struct {
        DWORD offered;
        LONG result;
        DWORD size;
        Bytes read;
    } cases[] = {
        {6, ERROR_MORE_DATA, 8, ""},
        {7, ERROR_SUCCESS, 7, "Default"},
        {8, ERROR_SUCCESS, 8, Bytes("Default\0", 8)},
    };
    for (const auto& c : cases) {
        char buffer[16] = {};
        DWORD size = c.offered;
        EXPECT_EQ(RegQueryValueEx(key_, "Theme", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                  &size),
                  c.result)
            << c.offered;
        EXPECT_EQ(size, c.size) << c.offered;
        if (c.result == ERROR_SUCCESS) {
            EXPECT_EQ(Bytes(buffer, size), c.read) << c.offered;
        }
    }
}

// A write whose name differs only in case replaces the value but keeps the first spelling, so
// enumeration finds one value named "LastStatus" and index 1 already ends the list.
TEST_F(RegistryValues, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    ASSERT_EQ(set("LastStatus", REG_BINARY, Bytes("\xf3\x01", 2)), ERROR_SUCCESS);
    ASSERT_EQ(set("LASTSTATUS", REG_BINARY, Bytes("\xf4\x01", 2)), ERROR_SUCCESS);
    EXPECT_EQ(get(key_, "laststatus"), Bytes("\xf4\x01", 2));
    char name[32];
    DWORD length = sizeof name;
    ASSERT_EQ(RegEnumValue(key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "LastStatus");
    length = sizeof name;
    EXPECT_EQ(RegEnumValue(key_, 1, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryValues, NullAndEmptyNameBothMeanTheDefaultValue) {
    // A null name with the two bytes of "x" and its zero writes the default value, which is then
    // read and deleted with "" and finally queried again with null.
    ASSERT_EQ(RegSetValueEx(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    EXPECT_EQ(get(key_, ""), Bytes("x\0", 2));
    EXPECT_EQ(RegDeleteValue(key_, ""), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueEx(key_, nullptr, nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
}

// Deleting ignores case, and a second delete of the same value reports not found just like the
// first on a missing value.
TEST_F(RegistryValues, MissingValuesAreNotFoundAndDeletingIsFinal) {
    DWORD size = 4;
    DWORD data = 0;
    EXPECT_EQ(
        RegQueryValueEx(key_, "Dialup", nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key_, "Dialup"), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(set("Dialup", REG_DWORD, Bytes("\x02\0\0\0", 4)), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key_, "DIALUP"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueEx(key_, "Dialup", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key_, "Dialup"), ERROR_FILE_NOT_FOUND);
}

// Enumerates every value the way callers do, until ERROR_NO_MORE_ITEMS (259).
std::vector<std::pair<std::string, Bytes>> enumerate(HKEY key) {
    std::vector<std::pair<std::string, Bytes>> found;
    // Stops at ERROR_NO_MORE_ITEMS, on any other error, or after 1000 entries so a list that never
    // ends cannot hang the test. The 256-byte buffers are enough for these tests.
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof name;
        char data[256];
        DWORD size = sizeof data;
        LONG rc = RegEnumValue(key, index, name, &length, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(data), &size);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        EXPECT_EQ(rc, ERROR_SUCCESS);
        if (rc != ERROR_SUCCESS || index > 1000) break;
        // The length returned leaves out the terminating zero.
        EXPECT_EQ(length, std::string(name).size());
        found.emplace_back(name, Bytes(data, size));
    }
    return found;
}

// Values come back in the order of their first write: c, a, b. Rewriting "A" changes the data of
// "a" but not its name or place, and deleting "c" moves the others up.
TEST_F(RegistryValues, EnumerationFollowsFirstWriteOrderAndEndsWith259) {
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, 259);
    EXPECT_TRUE(enumerate(key_).empty());
    // Built from a const char*, so one byte is stored and no zero.
    ASSERT_EQ(set("c", REG_BINARY, "3"), ERROR_SUCCESS);
    ASSERT_EQ(set("a", REG_BINARY, "1"), ERROR_SUCCESS);
    ASSERT_EQ(set("b", REG_BINARY, "2"), ERROR_SUCCESS);
    ASSERT_EQ(set("A", REG_BINARY, "one"), ERROR_SUCCESS); // rewriting keeps the place
    using Entries = std::vector<std::pair<std::string, Bytes>>;
    EXPECT_EQ(enumerate(key_), (Entries{{"c", "3"}, {"a", "one"}, {"b", "2"}}));
    ASSERT_EQ(RegDeleteValue(key_, "c"), ERROR_SUCCESS);
    EXPECT_EQ(enumerate(key_), (Entries{{"a", "one"}, {"b", "2"}}));
}

// "Name" needs 5 bytes with its zero: a 4-byte name buffer fails and length stays 4; a 3-byte data
// buffer fails and reports 6; with no data buffer the call succeeds and reports the name length
// without its zero, the data size and the type.
TEST_F(RegistryValues, EnumerationBufferRules) {
    ASSERT_EQ(set("Name", REG_SZ, Bytes("value\0", 6)), ERROR_SUCCESS);
    char name[8];
    BYTE data[8];
    DWORD type = 0;

    DWORD length = 4; // "Name" needs 5 with its zero
    DWORD size = sizeof data;
    EXPECT_EQ(RegEnumValue(key_, 0, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(length, 4u);

    length = sizeof name;
    size = 3;
    EXPECT_EQ(RegEnumValue(key_, 0, name, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);

    length = sizeof name;
    size = 0;
    EXPECT_EQ(RegEnumValue(key_, 0, name, &length, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(length, 4u);
    EXPECT_STREQ(name, "Name");
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
}

// "List\2000" makes "2000" a child of List, so key_ has two direct subkeys; the longest is
// "NoShow" at 6. "LongestName" is 11 characters, and the 40-byte REG_SZ is measured as 41, the
// size a read would hand out with its added zero.
TEST_F(RegistryValues, QueryInfoKeyCountsAndMeasures) {
    ASSERT_EQ(set("Short", REG_BINARY, Bytes(3, 'x')), ERROR_SUCCESS);
    ASSERT_EQ(set("LongestName", REG_SZ, Bytes(40, 'y')), ERROR_SUCCESS); // read back as 41
    HKEY child = nullptr;
    ASSERT_EQ(RegCreateKey(key_, "List\\2000", &child), ERROR_SUCCESS);
    RegCloseKey(child);
    ASSERT_EQ(RegCreateKey(key_, "NoShow", &child), ERROR_SUCCESS);
    RegCloseKey(child);

    DWORD subkeys = 0, maxSubkey = 0, values = 0, maxName = 0, maxData = 0;
    FILETIME written{};
    ASSERT_EQ(RegQueryInfoKey(key_, nullptr, nullptr, nullptr, &subkeys, &maxSubkey, nullptr,
                              &values, &maxName, &maxData, nullptr, &written),
              ERROR_SUCCESS);
    EXPECT_EQ(subkeys, 2u);
    EXPECT_EQ(maxSubkey, 6u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 11u);
    EXPECT_EQ(maxData, 41u);
    EXPECT_NE(written.dwHighDateTime, 0u);
}

// Every call runs while the array is built, in the order listed, so "closed twice" comes after the
// query on the closed handle. never is a value no open call returned, and closing a predefined
// root is accepted.
TEST_F(RegistryValues, BadArgumentsAndHandlesAreRefused) {
    HKEY closed = nullptr;
    ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "Software", &closed), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
    HKEY never = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234560));
    DWORD size = 4;
    BYTE data[4];
    const struct {
        const char* what;
        LONG result;
        LONG expected;
    } cases[] = {
        {"data without a size", RegQueryValueEx(key_, "x", nullptr, nullptr, data, nullptr),
         ERROR_INVALID_PARAMETER},
        {"no data but a size", RegSetValueEx(key_, "x", 0, REG_BINARY, nullptr, 4),
         ERROR_INVALID_PARAMETER},
        {"closed handle", RegQueryValueEx(closed, "x", nullptr, nullptr, data, &size),
         ERROR_INVALID_HANDLE},
        {"closed twice", RegCloseKey(closed), ERROR_INVALID_HANDLE},
        {"foreign handle", RegSetValueEx(never, "x", 0, REG_BINARY, data, 4), ERROR_INVALID_HANDLE},
        {"null handle", RegDeleteValue(nullptr, "x"), ERROR_INVALID_HANDLE},
        {"enumerate without a name buffer",
         RegEnumValue(key_, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr),
         ERROR_INVALID_PARAMETER},
        {"closing a root", RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

} // namespace
