// The settings store: open-key records over the registry and the per-user shortcuts under
// "Software\VEK2". Every test runs against a store of its own in a fresh VEK2_HOME.
#include "support/temp_folder.h"
#include "support/test_window.h"
#include "vekreg.h"
#include "vekutil.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <optional>
#include <set>
#include <string>

namespace {

using Bytes = std::string;

// Each test points VEK2_HOME at its own temp folder, so nothing written in one test carries over
// to the next.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves any existing VEK2_HOME so TearDown can restore it, or unset it if there was none.
        if (const char* old = getenv("VEK2_HOME")) savedHome_ = old;
        setenv("VEK2_HOME", home_.path("").c_str(), 1);
    }
    void TearDown() override {
        // Clears any main window a test registered, since user 0 lookups ask that window.
        vekMainSet(NULL, 0);
        if (savedHome_)
            setenv("VEK2_HOME", savedHome_->c_str(), 1);
        else
            unsetenv("VEK2_HOME");
    }

    // Whether a key exists, looked up without creating it.
    static bool keyExists(const char* path) {
        HKEY key = NULL;
        // RegOpenKeyEx never creates the key, unlike vekRegOpen, so this check leaves the store as
        // it was.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

    // A value read straight from the registry, with its type.
    static std::optional<Bytes> rawValue(const char* path, const char* name, DWORD* type = NULL) {
        HKEY key = NULL;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return std::nullopt;
        // A value over 1024 bytes fails the query and reads as missing. The tests' values are far
        // shorter.
        char data[1024];
        DWORD size = sizeof data;
        LONG rc = RegQueryValueEx(key, name, NULL, type, (LPBYTE)data, &size);
        RegCloseKey(key);
        if (rc != ERROR_SUCCESS) return std::nullopt;
        // size now holds the value's real length, so embedded and trailing zeros are kept.
        return Bytes(data, size);
    }

    static BOOL setBytes(PVEK_REGKEY key, const char* name, const Bytes& data, DWORD type) {
        // The byte count is passed explicitly, so embedded zeros and an empty value are stored
        // exactly.
        return vekRegSetValue(key, name, data.data(), (DWORD)data.size(), type);
    }

    TempFolder home_;
    std::optional<std::string> savedHome_;
};

TEST_F(SettingsStore, OpenCreatesTheMissingKeyAndCloseFreesTheRecord) {
    ASSERT_FALSE(keyExists("Software\\VEK2\\Fresh\\Deeper"));
    const char* path = "Software\\VEK2\\Fresh\\Deeper";
    // vekRegOpen creates every missing level of the path, here both Fresh and Deeper.
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    ASSERT_NE(key, nullptr);
    EXPECT_NE(key->key, nullptr);
    EXPECT_EQ(key->root, HKEY_LOCAL_MACHINE);
    ASSERT_NE(key->path, nullptr);
    EXPECT_NE(key->path, path) << "the record keeps its own copy of the path";
    EXPECT_STREQ(key->path, path);
    EXPECT_TRUE(keyExists("Software\\VEK2\\Fresh\\Deeper"));
    // vekRegClose returns null for a record and for null alike, so callers can write key =
    // vekRegClose(key).
    EXPECT_EQ(vekRegClose(key), nullptr);
    EXPECT_EQ(vekRegClose(NULL), nullptr);
}

TEST_F(SettingsStore, ValuesKeepTheirBytesAndTypeAndAreReadWithoutTypeCheck) {
    struct Case {
        const char* name;
        Bytes data;
        DWORD type;
    } cases[] = {
        {"Text", Bytes("Default\0", 8), REG_SZ},
        {"Number", Bytes("\x39\x05\x00\x00", 4), REG_DWORD},
        {"Pos", Bytes("\x0a\x00\x00\x00\x14\x00\x00\x00\x00\x00\xff\xff", 12), REG_BINARY},
        {"Empty", Bytes(), REG_BINARY},
    };
    PVEK_REGKEY key = vekRegOpen("Software\\VEK2", HKEY_LOCAL_MACHINE);
    ASSERT_NE(key, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(setBytes(key, c.name, c.data, c.type));
        char buffer[64];
        // Filling with 0x7f makes any difference in the compared bytes show up.
        memset(buffer, 0x7f, sizeof buffer);
        // The return is the stored length, and the value's type is not checked, so a REG_DWORD
        // reads back as raw bytes. The empty value returns 0, the same number a failed read gives.
        ASSERT_EQ(vekRegGetValue(key, c.name, buffer, sizeof buffer), c.data.size());
        EXPECT_EQ(Bytes(buffer, c.data.size()), c.data);
        DWORD type = 0;
        // Reads the registry directly to confirm the type passed to vekRegSetValue was stored with
        // the bytes.
        EXPECT_EQ(rawValue("Software\\VEK2", c.name, &type), c.data);
        EXPECT_EQ(type, c.type);
    }
    vekRegClose(key);
}

TEST_F(SettingsStore, ReadsThatCannotBeServedGiveZero) {
    PVEK_REGKEY key = vekRegOpen("Software\\VEK2", HKEY_LOCAL_MACHINE);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(setBytes(key, "Nick", Bytes("Player One\0", 11), REG_SZ));
    char buffer[64] = "untouched";
    EXPECT_EQ(vekRegGetValue(key, "Missing", buffer, sizeof buffer), 0u);
    // The 11-byte value does not fit in 4 bytes, so the read returns 0 rather than a cut value.
    EXPECT_EQ(vekRegGetValue(key, "Nick", buffer, 4), 0u) << "a value larger than the buffer";
    EXPECT_EQ(vekRegGetValue(key, "Nick", NULL, sizeof buffer), 0u);
    EXPECT_EQ(vekRegGetValue(NULL, "Nick", buffer, sizeof buffer), 0u);
    // Copying the record and nulling its handle gives a record with no open key. Every call on it
    // must fail, while the real key stays open for the last read.
    VEK_REGKEY closed = *key;
    closed.key = NULL;
    EXPECT_EQ(vekRegGetValue(&closed, "Nick", buffer, sizeof buffer), 0u);
    EXPECT_FALSE(setBytes(&closed, "Nick", "x", REG_SZ));
    EXPECT_FALSE(vekRegDelValue(&closed, "Nick"));
    EXPECT_FALSE(setBytes(NULL, "Nick", "x", REG_SZ));
    EXPECT_FALSE(vekRegDelValue(NULL, "Nick"));
    // Value names match without regard to case, so nick finds Nick.
    EXPECT_EQ(vekRegGetValue(key, "nick", buffer, sizeof buffer), 11u) << "names without case";
    vekRegClose(key);
}

TEST_F(SettingsStore, DeleteRemovesOnlyAnExistingValue) {
    PVEK_REGKEY key = vekRegOpen("Software\\VEK2", HKEY_LOCAL_MACHINE);
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(setBytes(key, "Theme", "Default", REG_SZ));
    // Delete succeeds only while the value exists, so a second delete of Theme gives FALSE.
    EXPECT_TRUE(vekRegDelValue(key, "Theme"));
    char buffer[16];
    EXPECT_EQ(vekRegGetValue(key, "Theme", buffer, sizeof buffer), 0u);
    EXPECT_FALSE(vekRegDelValue(key, "Theme"));
    vekRegClose(key);
}

TEST_F(SettingsStore, EnumerationReadsEachValueThenReportsNoMoreItems) {
    PVEK_REGKEY key = vekRegOpen("Software\\VEK2\\1000\\Servers", HKEY_LOCAL_MACHINE);
    ASSERT_NE(key, nullptr);
    std::set<Bytes> written = {"alpha", "bravo", "charlie"};
    int n = 0;
    for (const Bytes& data : written)
        ASSERT_TRUE(setBytes(key, ("S" + std::to_string(n++)).c_str(), data, REG_BINARY));
    std::set<Bytes> read;
    for (DWORD i = 0; i < written.size(); i++) {
        // The stored data has no terminator, so read.insert(buffer) relies on these zeros.
        // vekRegEnumValue fills in the value's data, not its name.
        char buffer[32] = {};
        ASSERT_EQ(vekRegEnumValue(key, i, buffer, sizeof buffer), ERROR_SUCCESS) << i;
        read.insert(buffer);
    }
    // Enumeration order is not fixed, so sets are compared rather than sequences.
    EXPECT_EQ(read, written);
    char buffer[32];
    // Any index at or past the count, 3 or 1000, gives ERROR_NO_MORE_ITEMS. A null key only has to
    // avoid reporting success.
    EXPECT_EQ(vekRegEnumValue(key, 3, buffer, sizeof buffer), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(vekRegEnumValue(key, 1000, buffer, sizeof buffer), ERROR_NO_MORE_ITEMS);
    EXPECT_NE(vekRegEnumValue(NULL, 0, buffer, sizeof buffer), ERROR_SUCCESS);
    vekRegClose(key);

    // Opening creates the empty key, so enumerating it reports no items rather than a failure.
    PVEK_REGKEY empty = vekRegOpen("Software\\VEK2\\1000\\Nothing", HKEY_LOCAL_MACHINE);
    EXPECT_EQ(vekRegEnumValue(empty, 0, buffer, sizeof buffer), ERROR_NO_MORE_ITEMS);
    vekRegClose(empty);
}

// ---- Per-user settings ----------------------------------------------------------------------

TEST_F(SettingsStore, UserSettingsLiveInTheUsersKeyWithTheSubKeyJoinedAsGiven) {
    struct Case {
        DWORD user;
        const char* subKey;
        const char* key;
    } cases[] = {
        {1000, NULL, "Software\\VEK2\\1000"},
        {1000, "\\Name", "Software\\VEK2\\1000\\Name"},
        {1000, "\\Theme\\Default\\Pos\\Main", "Software\\VEK2\\1000\\Theme\\Default\\Pos\\Main"},
        {12, "34", "Software\\VEK2\\1234"},
        {0, NULL, "Software\\VEK2\\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The key is Software\VEK2\, then the user number in decimal, then subKey appended with no
        // separator added. So user 12 with "34" lands in key 1234.
        ASSERT_TRUE(vekRegIDSet(c.user, "Value", "abc", 4, REG_SZ, c.subKey));
        EXPECT_EQ(rawValue(c.key, "Value"), Bytes("abc\0", 4));
        // vekRegIDDel works in the user's Other section, a different key, so the value under test
        // must survive.
        EXPECT_TRUE(vekRegIDDel(c.user, "Other", "Value", NULL));
        EXPECT_EQ(rawValue(c.key, "Value"), Bytes("abc\0", 4)) << "deleted from another section";
        HKEY raw = NULL;
        ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, c.key, 0, KEY_ALL_ACCESS, &raw), ERROR_SUCCESS);
        RegDeleteValue(raw, "Value");
        RegCloseKey(raw);
    }
}

TEST_F(SettingsStore, UserSettingsRoundTrip) {
    DWORD status = 499;
    ASSERT_TRUE(vekRegIDSet(1000, "Status", &status, sizeof status, REG_DWORD, NULL));
    DWORD read = 0;
    // The return is the number of bytes read, 4 for a DWORD.
    EXPECT_EQ(vekRegIDGet(1000, "Status", &read, sizeof read, NULL), sizeof read);
    EXPECT_EQ(read, 499u);
    // User 1001 has a key of its own, so the value of user 1000 is not seen.
    EXPECT_EQ(vekRegIDGet(1001, "Status", &read, sizeof read, NULL), 0u) << "another user";
    // Two bytes cannot hold the 4-byte value, so the read fails with 0.
    EXPECT_EQ(vekRegIDGet(1000, "Status", &read, 2, NULL), 0u) << "buffer too small";
}

TEST_F(SettingsStore, ReadingAMissingSettingLeavesTheEmptyKeyBehind) {
    char buffer[16];
    // The lookup creates its key on the way, so even a miss leaves Software\VEK2\77\Sub behind.
    EXPECT_EQ(vekRegIDGet(77, "Never", buffer, sizeof buffer, "\\Sub"), 0u);
    EXPECT_TRUE(keyExists("Software\\VEK2\\77\\Sub"));
}

// The main window's answer to the request for the logged-in account: a record whose first
// 32-bit field is the user number, or null.
const DWORD* gAccount = NULL;
LRESULT CALLBACK accountWindow(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Only WM_PLUG_GETUIS is answered, with whatever gAccount points to at that moment.
    if (msg == WM_PLUG_GETUIS) return (LRESULT)gAccount;
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

TEST_F(SettingsStore, UserZeroReadsAsTheLoggedInUserAskedOfTheMainWindow) {
    ASSERT_TRUE(vekRegIDSet(4242, "Nick", "Ann", 4, REG_SZ, NULL));
    // Key 0 is a real user key too, used below when the account itself is numbered 0.
    ASSERT_TRUE(vekRegIDSet(0, "Nick", "Zero", 5, REG_SZ, NULL));
    HWND main = createTestWindow("main", accountWindow);
    ASSERT_NE(main, nullptr);
    vekMainSet(main, 0);
    char buffer[16] = {};

    DWORD account[151] = {4242};
    gAccount = account;
    // User 0 becomes the account's first DWORD, 4242, so Ann is read with its terminator: 4 bytes.
    EXPECT_EQ(vekRegIDGet(0, "Nick", buffer, sizeof buffer, NULL), 4u);
    EXPECT_STREQ(buffer, "Ann");

    account[0] = 0;
    EXPECT_EQ(vekRegIDGet(0, "Nick", buffer, sizeof buffer, NULL), 5u)
        << "an account numbered 0 is still an answer";
    EXPECT_STREQ(buffer, "Zero");

    gAccount = NULL;
    memset(buffer, 0, sizeof buffer);
    // A null answer reads nothing, even though key 0 holds Zero and the fallback number is 0. The
    // number given to vekMainSet plays no part here.
    EXPECT_EQ(vekRegIDGet(0, "Nick", buffer, sizeof buffer, NULL), 0u);
    EXPECT_STREQ(buffer, "");
    DestroyWindow(main);
}

TEST_F(SettingsStore, UserZeroWithoutAMainWindowReadsNothingAndCreatesNoKey) {
    vekMainSet(NULL, 1000);
    char buffer[16];
    EXPECT_EQ(vekRegIDGet(0, "Nick", buffer, sizeof buffer, "\\Sub"), 0u);
    // Without a main window, user 0 resolves to nobody, even with fallback 1000. No key is opened,
    // so Software\VEK2 is never created.
    EXPECT_FALSE(keyExists("Software\\VEK2"));
}

TEST_F(SettingsStore, DeleteInASectionSucceedsOnceTheKeyOpens) {
    ASSERT_TRUE(vekRegIDSet(1000, "Pos", "xy", 2, REG_BINARY, "\\Theme\\Default\\Pos\\Main"));
    // The delete reaches the value's key as section Theme plus subKey \Default\Pos\Main.
    EXPECT_TRUE(vekRegIDDel(1000, "Theme", "Pos", "\\Default\\Pos\\Main"));
    EXPECT_EQ(rawValue("Software\\VEK2\\1000\\Theme\\Default\\Pos\\Main", "Pos"), std::nullopt);
    // vekRegIDDel gives TRUE once the key opens, whether or not the value was there.
    EXPECT_TRUE(vekRegIDDel(1000, "Theme", "Pos", "\\Default\\Pos\\Main")) << "already gone";
    // Opening a missing section creates it, so Lobby exists afterwards.
    EXPECT_TRUE(vekRegIDDel(1000, "Lobby", "Missing", NULL)) << "section created on the way";
    EXPECT_TRUE(keyExists("Software\\VEK2\\1000\\Lobby"));
    // A null section is refused.
    EXPECT_FALSE(vekRegIDDel(1000, NULL, "Pos", NULL));
}

TEST_F(SettingsStore, AKeyPathTooLongForItsBufferIsRefusedNotCut) {
    // A subKey of 601 characters makes the path too long. Each call must fail rather than use a
    // shortened path.
    std::string subKey = "\\" + std::string(600, 'k');
    EXPECT_FALSE(vekRegIDSet(1000, "Value", "x", 1, REG_SZ, subKey.c_str()));
    char buffer[4];
    EXPECT_EQ(vekRegIDGet(1000, "Value", buffer, sizeof buffer, subKey.c_str()), 0u);
    EXPECT_FALSE(vekRegIDDel(1000, "Section", "Value", subKey.c_str()));
    // Not even the user's own key is created, so the length is checked before any key is opened.
    EXPECT_FALSE(keyExists("Software\\VEK2\\1000")) << "no shortened key was made";
}

} // namespace
