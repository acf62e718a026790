// Registry keys: creating and opening paths, case, roots, enumeration and deletion.
#include <winerror.h>
#include <winreg.h>

#include <gtest/gtest.h>
#include <vektest_support.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Setting VEK2_HOME to a fresh folder gives each test its own store. At the start, Software holds
// only Classes.
class RegistryKeys : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = temp_.path().string();
        setenv("VEK2_HOME", home_.c_str(), 1);
    }
    // Every handle in opened_ is closed. A test that closes a handle itself must remove it from
    // opened_ first, as DeletingKeys does.
    void TearDown() override {
        for (HKEY key : opened_)
            RegCloseKey(key);
    }

    HKEY create(HKEY parent, const char* path, DWORD* disposition = nullptr) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &key, disposition),
                  ERROR_SUCCESS)
            << path;
        // The key is recorded even when creation failed, in which case it is nullptr.
        opened_.push_back(key);
        return key;
    }

    // Only handles that opened successfully are recorded for closing.
    LONG open(HKEY parent, const char* path, HKEY* key) {
        LONG rc = RegOpenKeyEx(parent, path, 0, KEY_READ, key);
        if (rc == ERROR_SUCCESS) opened_.push_back(*key);
        return rc;
    }

    static void setText(HKEY key, const char* name, const char* text) {
        // The size includes the terminating zero.
        ASSERT_EQ(RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                static_cast<DWORD>(std::strlen(text) + 1)),
                  ERROR_SUCCESS);
    }

    static std::string text(HKEY key, const char* name) {
        char buffer[256] = {};
        // One byte is held back and the buffer starts zeroed, so the result is always
        // zero-terminated. A failure comes back as "<code>"; for example, "<2>" is
        // ERROR_FILE_NOT_FOUND.
        DWORD size = sizeof buffer - 1;
        LONG rc =
            RegQueryValueEx(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size);
        return rc == ERROR_SUCCESS ? buffer : "<" + std::to_string(rc) + ">";
    }

    static std::vector<std::string> subkeys(HKEY key) {
        std::vector<std::string> names;
        // The loop stops at ERROR_NO_MORE_ITEMS. The cap of 1000 only keeps a broken enumeration
        // from looping forever.
        for (DWORD index = 0; index < 1000; ++index) {
            char name[256];
            // RegEnumKeyEx overwrites `length` with the name's length, so it is reset before each
            // call.
            DWORD length = sizeof name;
            LONG rc = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (rc == ERROR_NO_MORE_ITEMS) break;
            EXPECT_EQ(rc, ERROR_SUCCESS);
            names.emplace_back(name, length);
        }
        return names;
    }

    vektest::TempFolder temp_{"vek2-reg"};
    std::string home_;
    std::vector<HKEY> opened_;
};

// One create makes every missing key along the path. Two handles to the same key see the same
// values.
TEST_F(RegistryKeys, CreateMakesTheWholePathAndReportsWhetherItExisted) {
    DWORD disposition = 0;
    HKEY first = create(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List\\2000", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    HKEY second = create(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List\\2000", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    EXPECT_NE(first, second) << "each open gives its own handle";
    setText(first, "DisplayName", "Buddy");
    EXPECT_EQ(text(second, "DisplayName"), "Buddy");
    HKEY middle = nullptr;
    EXPECT_EQ(open(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List", &middle), ERROR_SUCCESS);
}

// Lookups ignore case and accept a trailing backslash. Enumeration still reports the spelling the
// key was created with ("VEK2").
TEST_F(RegistryKeys, NamesIgnoreCaseAndTrailingBackslash) {
    HKEY made = create(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000");
    setText(made, "Theme", "Default");
    const char* spellings[] = {"SOFTWARE\\vek2\\1000", "software\\Vek2\\1000\\",
                               "Software\\VEK2\\1000"};
    for (const char* path : spellings) {
        HKEY key = nullptr;
        ASSERT_EQ(open(HKEY_LOCAL_MACHINE, path, &key), ERROR_SUCCESS) << path;
        EXPECT_EQ(text(key, "Theme"), "Default") << path;
    }
    HKEY parent = nullptr;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "SOFTWARE", &parent), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(parent), std::vector<std::string>({"Classes", "VEK2"}))
        << "a key keeps the spelling it was created with";
}

// A leading backslash or an empty path part is refused with ERROR_BAD_PATHNAME. A single name of
// 256 characters is refused, while 255 is accepted. A failed create leaves the key as nullptr.
TEST_F(RegistryKeys, BadPathsAreRefused) {
    std::string longest(255, 'k');
    std::string tooLong(256, 'k');
    const struct {
        std::string path;
        LONG expected;
    } cases[] = {
        {"\\Software", ERROR_BAD_PATHNAME},
        {"Software\\\\VEK2", ERROR_BAD_PATHNAME},
        {"Software\\" + tooLong, ERROR_INVALID_PARAMETER},
        {"Software\\" + longest, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        HKEY key = nullptr;
        LONG rc = RegCreateKeyEx(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &key, nullptr);
        EXPECT_EQ(rc, c.expected) << c.path.substr(0, 20);
        if (rc == ERROR_SUCCESS)
            opened_.push_back(key);
        else
            EXPECT_EQ(key, nullptr);
    }
}

TEST_F(RegistryKeys, ForwardSlashIsPartOfAName) {
    // The '/' does not split the path: "text/html" becomes one key.
    create(HKEY_CLASSES_ROOT, "MIME\\Database\\Content Type\\text/html");
    HKEY types = nullptr;
    ASSERT_EQ(open(HKEY_CLASSES_ROOT, "MIME\\Database\\Content Type", &types), ERROR_SUCCESS);
    EXPECT_EQ(subkeys(types), std::vector<std::string>({"text/html"}));
}

TEST_F(RegistryKeys, OpeningAMissingKeyCreatesNothing) {
    // The key starts non-null, so the check can see that a failed open sets it to nullptr.
    HKEY key = reinterpret_cast<HKEY>(static_cast<uintptr_t>(1));
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Software\\Nowhere\\Deep", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    HKEY software = nullptr;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "Software", &software), ERROR_SUCCESS);
    // Software still holds only Classes, so the failed open created none of the keys along its
    // path.
    EXPECT_EQ(subkeys(software), std::vector<std::string>({"Classes"}));
}

TEST_F(RegistryKeys, PathsResolveRelativeToAnOpenKey) {
    HKEY product = create(HKEY_LOCAL_MACHINE, "Software\\VEK2");
    // The path is taken relative to `product`, so the key ends up below Software\VEK2.
    HKEY account = create(product, "1000\\Theme\\Default\\Pos");
    setText(account, "Main", "10,10");
    HKEY direct = nullptr;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\Theme\\Default\\Pos", &direct),
              ERROR_SUCCESS);
    EXPECT_EQ(text(direct, "Main"), "10,10");
}

// HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER keep separate Run keys. A key created under
// HKEY_CLASSES_ROOT is found under HKEY_LOCAL_MACHINE\Software\Classes, even when the path is
// spelled in a different case. The null name reads the key's default value.
TEST_F(RegistryKeys, RootsAreSeparateTreesAndClassesRootIsLocalMachineClasses) {
    setText(create(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VEK2",
            "machine");
    setText(create(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"), "VEK2",
            "user");
    HKEY run = nullptr;
    ASSERT_EQ(open(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", &run),
              ERROR_SUCCESS);
    EXPECT_EQ(text(run, "VEK2"), "user");

    setText(create(HKEY_CLASSES_ROOT, "CLSID\\{e68069a0-a367-11d2-806b-006097a73dbc}"), "",
            "VEK Menu");
    HKEY clsid = nullptr;
    ASSERT_EQ(open(HKEY_LOCAL_MACHINE,
                   "Software\\Classes\\CLSID\\{E68069A0-A367-11D2-806B-006097A73DBC}", &clsid),
              ERROR_SUCCESS);
    EXPECT_EQ(text(clsid, nullptr), "VEK Menu");
}

TEST_F(RegistryKeys, EmptySubkeyOnARootGivesTheRootBack) {
    HKEY key = nullptr;
    // These handles are the roots themselves and are not added to opened_, so TearDown does not
    // close them.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_CURRENT_USER);
    EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, nullptr, &key), ERROR_SUCCESS);
    EXPECT_EQ(key, HKEY_LOCAL_MACHINE);
    HKEY product = create(HKEY_LOCAL_MACHINE, "Software\\VEK2");
    EXPECT_EQ(RegOpenKey(product, "", &key), ERROR_SUCCESS);
    EXPECT_EQ(key, product) << "RegOpenKey hands back the handle it was given";
    EXPECT_EQ(open(product, nullptr, &key), ERROR_SUCCESS);
    EXPECT_NE(key, product) << "RegOpenKeyEx opens a new handle to the same key";
}

// Keys are listed in name order, ignoring case and comparing character by character. That puts
// "c10" before "C2", because '1' sorts before '2'.
TEST_F(RegistryKeys, SubkeysEnumerateInNameOrderUntil259) {
    HKEY list = create(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000\\List");
    for (const char* name : {"b", "A", "c10", "C2"})
        create(list, name);
    EXPECT_EQ(subkeys(list), std::vector<std::string>({"A", "b", "c10", "C2"}));

    char name[4];
    // The size given to RegEnumKey counts the zero.
    EXPECT_EQ(RegEnumKey(list, 2, name, 3), ERROR_MORE_DATA) << "c10 needs 4 with its zero";
    EXPECT_EQ(RegEnumKey(list, 2, name, 4), ERROR_SUCCESS);
    EXPECT_STREQ(name, "c10");
    EXPECT_EQ(RegEnumKey(list, 4, name, 4), ERROR_NO_MORE_ITEMS);

    char className[16];
    DWORD length = sizeof name;
    DWORD classLength = sizeof className;
    FILETIME written{};
    HKEY withClass = nullptr;
    // "d" is added last, becoming the key at index 4, the first index past the four keys above.
    ASSERT_EQ(RegCreateKeyEx(list, "d", 0, const_cast<char*>("VEK2"), 0, KEY_ALL_ACCESS, nullptr,
                             &withClass, nullptr),
              ERROR_SUCCESS);
    opened_.push_back(withClass);
    // `length` is 4, which is enough for "d".
    ASSERT_EQ(RegEnumKeyEx(list, 4, name, &length, nullptr, className, &classLength, &written),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "d");
    EXPECT_STREQ(className, "VEK2");
    // The class length of 4 leaves out the zero.
    EXPECT_EQ(classLength, 4u);
    EXPECT_NE(written.dwHighDateTime, 0u);
}

TEST_F(RegistryKeys, DeletingKeys) {
    HKEY account = create(HKEY_LOCAL_MACHINE, "Software\\VEK2\\1000");
    HKEY contact = create(account, "List\\2000");
    setText(contact, "DisplayName", "Buddy");

    // A key that still has a subkey cannot be deleted. Deleting works once the leaf is gone, and
    // the leaf's name is matched without regard to case.
    EXPECT_EQ(RegDeleteKey(account, "List"), ERROR_ACCESS_DENIED) << "it still has a subkey";
    EXPECT_EQ(RegDeleteKey(account, "List\\3000"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(account, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKey(account, "LIST\\2000"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKey(account, "List"), ERROR_SUCCESS);

    // A handle to a deleted key reports it, even after a key of that name comes back.
    DWORD size = 0;
    // `contact` still points at the deleted key, so every use of it now fails with
    // ERROR_KEY_DELETED.
    EXPECT_EQ(RegQueryValueEx(contact, "DisplayName", nullptr, nullptr, nullptr, &size),
              ERROR_KEY_DELETED);
    HKEY again = create(account, "List\\2000");
    EXPECT_EQ(text(again, "DisplayName"), "<2>") << "values went with their key";
    EXPECT_EQ(RegSetValueEx(contact, "x", 0, REG_BINARY, reinterpret_cast<const BYTE*>("1"), 1),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(contact), ERROR_SUCCESS);
    // The handle was closed here, so it is removed from opened_ to keep TearDown from closing it
    // again.
    opened_.erase(std::find(opened_.begin(), opened_.end(), contact));

    for (const char* fixed : {"Software\\Classes", "Software"}) {
        // Software and Software\Classes are fixed and cannot be deleted.
        EXPECT_EQ(RegDeleteKey(HKEY_LOCAL_MACHINE, fixed), ERROR_ACCESS_DENIED) << fixed;
    }
}

TEST_F(RegistryKeys, DefaultValueCallsOfTheOlderInterface) {
    const char* handler = "*\\shellex\\ContextMenuHandlers\\VEKMenu";
    char buffer[64];
    LONG size = sizeof buffer;
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, handler, buffer, &size), ERROR_FILE_NOT_FOUND);

    const char* clsid = "{e68069a0-a367-11d2-806b-006097a73dbc}";
    // RegSetValue creates the missing keys along the path. It is given a length of 0, yet the
    // whole string reads back.
    ASSERT_EQ(RegSetValue(HKEY_CLASSES_ROOT, handler, REG_SZ, clsid, 0), ERROR_SUCCESS);
    size = sizeof buffer;
    // The returned size includes the zero.
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, handler, buffer, &size), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, clsid);
    EXPECT_EQ(size, static_cast<LONG>(std::strlen(clsid) + 1));
    size = 4;
    // When the buffer is too small, the call reports ERROR_MORE_DATA along with the size it needs.
    EXPECT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, handler, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, static_cast<LONG>(std::strlen(clsid) + 1));

    // A key whose default value was never set reads as an empty string.
    size = sizeof buffer;
    // "*\shellex" exists only because RegSetValue made it on the way to the handler key.
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, "*\\shellex", buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 1);
    EXPECT_STREQ(buffer, "");
    // RegSetValue accepts only REG_SZ; REG_BINARY is refused with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(RegSetValue(HKEY_CLASSES_ROOT, handler, REG_BINARY, clsid, 0),
              ERROR_INVALID_PARAMETER);
}

} // namespace
