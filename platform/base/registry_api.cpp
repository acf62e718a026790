// The registry calls: argument and buffer rules as Windows applies them, on top of the key tree.
// Each call is one transaction, so another process sees all of it or nothing.
#include "autostart.h"
#include "registry_db.h"
#include "registry_handles.h"
#include "registry_tree.h"

#include <winerror.h>
#include <winreg.h>

#include <cstring>

namespace {

using namespace platform::registry;

// A null name means the key's default value, which is stored under the empty name.
std::string_view nameOrDefault(LPCSTR name) {
    return name ? name : "";
}

// Byte counts follow RegQueryValueEx: with no buffer the size alone is reported; a buffer too
// small gets ERROR_MORE_DATA and the size it needs.
LONG copyData(const std::string& data, LPBYTE buffer, LPDWORD size) {
    // With no size pointer nothing is copied and nothing reported, even when a buffer is given.
    if (!size) return ERROR_SUCCESS;
    auto needed = static_cast<DWORD>(data.size());
    // For 10 bytes of data and *size 8, the buffer is left untouched, *size becomes 10 and the
    // result is ERROR_MORE_DATA. With no buffer, *size becomes 10 and the call succeeds.
    if (buffer && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    if (buffer) std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// A string stored without its terminating zero gets one on the way out, except in a buffer that
// holds the stored bytes and no more: that one receives them as stored, as on Windows.
LONG copyValue(const Value& value, LPBYTE buffer, LPDWORD size) {
    std::string data = returnedData(value);
    // If a 3-byte stored string comes back as 4 bytes: a 3-byte buffer receives the 3 stored bytes
    // and *size 3, while a 2-byte buffer gets ERROR_MORE_DATA and *size 4.
    if (buffer && size && *size < data.size() && *size >= value.data.size()) {
        return copyData(value.data, buffer, size);
    }
    return copyData(data, buffer, size);
}

// Names come back with their terminating zero and a count without it; a buffer too small gets
// ERROR_MORE_DATA and keeps its count, as on Windows (RegQueryInfoKey gives the longest name).
LONG copyName(const std::string& name, LPSTR buffer, LPDWORD count) {
    // count is read without a null check, so each caller checks it first. The name "abc" needs a
    // count of at least 4; with 3, the buffer is untouched and the count stays 3.
    if (*count <= name.size()) return ERROR_MORE_DATA;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *count = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The 64-bit time is split into its low and high 32-bit halves; a null output is skipped.
void splitFileTime(uint64_t time, PFILETIME out) {
    if (!out) return;
    out->dwLowDateTime = static_cast<DWORD>(time);
    out->dwHighDateTime = static_cast<DWORD>(time >> 32);
}

template <typename T> void store(T* out, T value) {
    if (out) *out = value;
}

// Opens the key at a path below hKey, creating what is missing when `create` is set.
LONG openKey(HKEY hKey, LPCSTR lpSubKey, LPCSTR lpClass, bool create, PHKEY phkResult,
             LPDWORD lpdwDisposition) {
    // The result is cleared first, so every failure leaves it null. The path is split before the
    // registry is touched, so a malformed path fails without a transaction.
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::vector<std::string> parts;
    if (LONG rc = splitKeyPath(lpSubKey, parts)) return rc;
    return withRegistry([&](Session& session) -> LONG {
        Transaction transaction(session.db, create ? Transaction::Write : Transaction::Read);
        int64_t base = 0;
        if (LONG rc = keyOfHandle(session, hKey, base)) return rc;
        // A root handle with no subkey path is handed back itself, and no new handle is opened.
        if (parts.empty() && isPredefinedHandle(hKey)) {
            *phkResult = hKey;
            store<DWORD>(lpdwDisposition, REG_OPENED_EXISTING_KEY);
            return ERROR_SUCCESS;
        }
        CreatedKey key{base, false};
        if (create) {
            key = createKey(session.db, base, parts, lpClass ? lpClass : "");
        } else if (std::optional<int64_t> found = findKey(session.db, base, parts)) {
            key.id = *found;
        } else {
            return ERROR_FILE_NOT_FOUND;
        }
        // Committed before the handle is opened. The not-found return above leaves without
        // committing.
        transaction.commit();
        *phkResult = openHandle(session, key.id);
        store<DWORD>(lpdwDisposition, key.created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY);
        return ERROR_SUCCESS;
    });
}

// The older calls hand back the very handle they were given when no subkey is named.
LONG openKeyOld(HKEY hKey, LPCSTR lpSubKey, bool create, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    // Here the handle is only checked to name a key and is then returned as given, whether or not
    // it is a root.
    if (lpSubKey && *lpSubKey) return openKey(hKey, lpSubKey, nullptr, create, phkResult, nullptr);
    *phkResult = nullptr;
    LONG rc = withRegistry([&](Session& session) {
        int64_t key = 0;
        return keyOfHandle(session, hKey, key);
    });
    if (rc == ERROR_SUCCESS) *phkResult = hKey;
    return rc;
}

// Runs body on the key that hKey names, inside one transaction committed when body succeeds.
template <typename Body> LONG onKey(HKEY hKey, Transaction::Kind kind, Body body) {
    // ERROR_MORE_DATA also commits, since it answers a size question and is not a failure. Any
    // other error from body returns without committing.
    return withRegistry([&](Session& session) -> LONG {
        Transaction transaction(session.db, kind);
        int64_t key = 0;
        if (LONG rc = keyOfHandle(session, hKey, key)) return rc;
        LONG rc = body(session.db, key);
        if (rc == ERROR_SUCCESS || rc == ERROR_MORE_DATA) transaction.commit();
        return rc;
    });
}

} // namespace

LONG WINAPI RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR lpClass, DWORD, REGSAM,
                           struct _SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    // The reserved word, options, access mask and security attributes are accepted and ignored.
    return openKey(hKey, lpSubKey, lpClass, true, phkResult, lpdwDisposition);
}

LONG WINAPI RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return openKeyOld(hKey, lpSubKey, true, phkResult);
}

LONG WINAPI RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM, PHKEY phkResult) {
    return openKey(hKey, lpSubKey, nullptr, false, phkResult, nullptr);
}

LONG WINAPI RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return openKeyOld(hKey, lpSubKey, false, phkResult);
}

LONG WINAPI RegCloseKey(HKEY hKey) {
    return closeHandle(hKey);
}

LONG WINAPI RegFlushKey(HKEY hKey) {
    // Only checks that the handle names a key, since each call already commits its own
    // transaction.
    return onKey(hKey, Transaction::Read, [](sqlite3*, int64_t) { return ERROR_SUCCESS; });
}

LONG WINAPI RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                            LPDWORD lpcbData) {
    // A buffer with no size to bound it is refused before the registry is opened.
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    return onKey(hKey, Transaction::Read, [&](sqlite3* db, int64_t key) -> LONG {
        std::optional<Value> value = findValue(db, key, nameOrDefault(lpValueName));
        if (!value) return ERROR_FILE_NOT_FOUND;
        store<DWORD>(lpType, value->type);
        return copyValue(*value, lpData, lpcbData);
    });
}

LONG WINAPI RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                          DWORD cbData) {
    // Null data is allowed only with a zero size, which stores an empty value.
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    bool run = false;
    LONG rc = onKey(hKey, Transaction::Write, [&](sqlite3* db, int64_t key) {
        setValue(db, key, nameOrDefault(lpValueName), dwType, lpData, cbData);
        // isRunKey is evaluated inside the transaction. syncAutostart runs only after onKey has
        // returned with success.
        run = isRunKey(db, key);
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS && run) syncAutostart();
    return rc;
}

LONG WINAPI RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (LONG rc = splitKeyPath(lpSubKey, parts)) return rc;
    return onKey(hKey, Transaction::Read, [&](sqlite3* db, int64_t base) -> LONG {
        std::optional<int64_t> key = findKey(db, base, parts);
        if (!key) return ERROR_FILE_NOT_FOUND;
        // A key whose default value was never set reads as an empty string.
        std::optional<Value> value = findValue(db, *key, "");
        // The missing default value is read as an empty REG_SZ string, passed through returnedData
        // like a stored one.
        std::string data = returnedData(value ? *value : Value{"", REG_SZ, ""});
        // The size is a signed LONG here, so it goes through a DWORD copy and back. This call uses
        // copyData directly, so a buffer that holds only the stored bytes still gets
        // ERROR_MORE_DATA.
        DWORD size = lpcbData ? static_cast<DWORD>(*lpcbData) : 0;
        LONG rc = copyData(data, reinterpret_cast<LPBYTE>(lpData), lpcbData ? &size : nullptr);
        store<LONG>(lpcbData, static_cast<LONG>(size));
        return rc;
    });
}

LONG WINAPI RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD) {
    // Only REG_SZ is accepted, and the given size is ignored.
    if (dwType != REG_SZ || !lpData) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (LONG rc = splitKeyPath(lpSubKey, parts)) return rc;
    return onKey(hKey, Transaction::Write, [&](sqlite3* db, int64_t base) {
        // Missing keys along the path are created, as in RegCreateKey.
        CreatedKey key = createKey(db, base, parts, "");
        // The stored size counts the terminating zero, so "ab" is stored as 3 bytes.
        setValue(db, key.id, "", REG_SZ, lpData, std::strlen(lpData) + 1);
        return ERROR_SUCCESS;
    });
}

LONG WINAPI RegDeleteValue(HKEY hKey, LPCSTR lpValueName) {
    bool run = false;
    LONG rc = onKey(hKey, Transaction::Write, [&](sqlite3* db, int64_t key) {
        // Checked before the delete, and syncAutostart runs only when a value was actually
        // deleted.
        run = isRunKey(db, key);
        return deleteValue(db, key, nameOrDefault(lpValueName)) ? ERROR_SUCCESS
                                                                : ERROR_FILE_NOT_FOUND;
    });
    if (rc == ERROR_SUCCESS && run) syncAutostart();
    return rc;
}

LONG WINAPI RegDeleteKey(HKEY hKey, LPCSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    if (LONG rc = splitKeyPath(lpSubKey, parts)) return rc;
    bool run = false;
    LONG rc = onKey(hKey, Transaction::Write, [&](sqlite3* db, int64_t base) -> LONG {
        std::optional<int64_t> key = findKey(db, base, parts);
        if (!key) return ERROR_FILE_NOT_FOUND;
        // The roots and the key behind HKEY_CLASSES_ROOT stay, as do keys with subkeys.
        if (*key <= kLastFixedKey || hasSubkeys(db, *key)) return ERROR_ACCESS_DENIED;
        // Checked before deleteKey, while the key still exists.
        run = isRunKey(db, *key);
        deleteKey(db, *key);
        return ERROR_SUCCESS;
    });
    if (rc == ERROR_SUCCESS && run) syncAutostart();
    return rc;
}

LONG WINAPI RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                         LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    // A name buffer and its count are required here, unlike the data, which may be skipped.
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    return onKey(hKey, Transaction::Read, [&](sqlite3* db, int64_t key) -> LONG {
        std::optional<Value> value = valueAt(db, key, dwIndex);
        if (!value) return ERROR_NO_MORE_ITEMS;
        // When the name does not fit, the call returns ERROR_MORE_DATA before the type or data are
        // touched.
        if (LONG rc = copyName(value->name, lpValueName, lpcchValueName)) return rc;
        store<DWORD>(lpType, value->type);
        return copyValue(*value, lpData, lpcbData);
    });
}

LONG WINAPI RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD,
                         LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime) {
    if (!lpName || !lpcchName || (lpClass && !lpcchClass)) return ERROR_INVALID_PARAMETER;
    return onKey(hKey, Transaction::Read, [&](sqlite3* db, int64_t key) -> LONG {
        std::optional<SubkeyEntry> entry = subkeyAt(db, key, dwIndex);
        if (!entry) return ERROR_NO_MORE_ITEMS;
        if (LONG rc = copyName(entry->name, lpName, lpcchName)) return rc;
        if (lpClass) {
            if (LONG rc = copyName(entry->className, lpClass, lpcchClass)) return rc;
        }
        // The write time is stored only when a FILETIME is given.
        splitFileTime(entry->written, lpftLastWriteTime);
        return ERROR_SUCCESS;
    });
}

LONG WINAPI RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName) {
    // cchName is passed by address of the parameter, so the caller's own count is never changed,
    // and no class is asked for.
    return RegEnumKeyEx(hKey, dwIndex, lpName, &cchName, nullptr, nullptr, nullptr, nullptr);
}

LONG WINAPI RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD,
                            LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                            LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                            LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime) {
    // All counts are stored before the class is copied, so they are filled even when the class
    // does not fit.
    if (lpClass && !lpcchClass) return ERROR_INVALID_PARAMETER;
    return onKey(hKey, Transaction::Read, [&](sqlite3* db, int64_t key) -> LONG {
        KeyInfo info = keyInfo(db, key);
        store(lpcSubKeys, info.subkeys);
        store(lpcbMaxSubKeyLen, info.maxSubkeyName);
        store(lpcbMaxClassLen, info.maxClassName);
        store(lpcValues, info.values);
        store(lpcbMaxValueNameLen, info.maxValueName);
        store(lpcbMaxValueLen, info.maxValueData);
        // The security descriptor size is always reported as 0.
        store<DWORD>(lpcbSecurityDescriptor, 0);
        splitFileTime(info.written, lpftLastWriteTime);
        // With no class buffer, only the class length without its zero is reported.
        if (!lpClass) {
            store(lpcchClass, static_cast<DWORD>(info.className.size()));
            return ERROR_SUCCESS;
        }
        LONG rc = copyName(info.className, lpClass, lpcchClass);
        // Unlike the enumeration calls, a class that does not fit sets the count to the length it
        // needs, without the terminating zero.
        if (rc == ERROR_MORE_DATA) *lpcchClass = static_cast<DWORD>(info.className.size());
        return rc;
    });
}
