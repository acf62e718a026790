// The registry's keys and values as rows: finding and creating key paths, reading, writing,
// deleting and enumerating. Callers hold the registry lock and run these inside one transaction;
// names compare without regard to (ASCII) case, as Windows compares them.
#pragma once

#include "registry_db.h"

#include <optional>
#include <string>
#include <vector>

namespace platform::registry {

// Fixed rows made with the database: the two roots, and HKEY_LOCAL_MACHINE\Software\Classes,
// which HKEY_CLASSES_ROOT names.
constexpr int64_t kLocalMachineKey = 1;
constexpr int64_t kCurrentUserKey = 2;
constexpr int64_t kClassesRootKey = 4;
constexpr int64_t kLastFixedKey = 4;

// The longest key name component Windows accepts.
constexpr size_t kMaxKeyNameLength = 255;

// Splits a subkey path at its backslashes (a trailing one is ignored). Fails with
// ERROR_BAD_PATHNAME for a leading backslash or an empty component, ERROR_INVALID_PARAMETER for
// a component longer than kMaxKeyNameLength.
LONG splitKeyPath(const char* path, std::vector<std::string>& parts);

bool keyExists(sqlite3* db, int64_t key);
std::optional<int64_t> findKey(sqlite3* db, int64_t base, const std::vector<std::string>& parts);

struct CreatedKey {
    int64_t id;
    bool created; // false when the whole path existed already
};
// Creates every missing key along the path; keys made here get the class text.
CreatedKey createKey(sqlite3* db, int64_t base, const std::vector<std::string>& parts,
                     const std::string& className);

bool hasSubkeys(sqlite3* db, int64_t key);
// Deletes a key without subkeys, with its values.
void deleteKey(sqlite3* db, int64_t key);

struct SubkeyEntry {
    std::string name;
    std::string className;
    uint64_t written; // FILETIME of the last change
};
// Subkeys enumerate in name order, as on Windows.
std::optional<SubkeyEntry> subkeyAt(sqlite3* db, int64_t key, uint32_t index);

struct Value {
    std::string name;
    uint32_t type;
    std::string data; // raw bytes as stored
};
std::optional<Value> findValue(sqlite3* db, int64_t key, std::string_view name);
// Values enumerate in the order they were first written.
std::optional<Value> valueAt(sqlite3* db, int64_t key, uint32_t index);
// Keeps the value's place in the enumeration order when it exists already.
void setValue(sqlite3* db, int64_t key, std::string_view name, uint32_t type, const void* data,
              size_t size);
bool deleteValue(sqlite3* db, int64_t key, std::string_view name);

struct KeyInfo {
    std::string className;
    uint32_t subkeys = 0;
    uint32_t maxSubkeyName = 0;
    uint32_t maxClassName = 0;
    uint32_t values = 0;
    uint32_t maxValueName = 0;
    uint32_t maxValueData = 0; // as returned to callers, see returnedData()
    uint64_t written = 0;
};
KeyInfo keyInfo(sqlite3* db, int64_t key);

// String values are handed out with their terminating zero (two for REG_MULTI_SZ) even when the
// writer stored them without, so a caller's buffer always holds a terminated string.
std::string returnedData(const Value& value);

} // namespace platform::registry
