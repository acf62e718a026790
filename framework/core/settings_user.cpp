// Per-user settings: one key per user number under the product key. Each call opens its key, does
// one value operation and closes it again, so several programs can share the store.
#include "vekreg.h"
#include "vekutil.h"

#include <stdio.h>
#include <string.h>

namespace {

// Key paths are built in a buffer of this size; a path that would not fit is refused rather than
// cut, since a cut path names some other key.
constexpr size_t kPathMax = 512;

bool buildPath(char* out, DWORD user, LPCSTR section, LPCSTR subKey) {
    // The number is written as a signed 32-bit value, as existing settings were named.
    int length =
        section ? snprintf(out, kPathMax, VEK_REG_PRODUCT "\\%ld\\%s", (long)(LONG)user, section)
                : snprintf(out, kPathMax, VEK_REG_PRODUCT "\\%ld", (long)(LONG)user);
    if (length < 0 || (size_t)length >= kPathMax) return false;
    if (!subKey) return true;
    if ((size_t)length + strlen(subKey) >= kPathMax) return false;
    strcpy(out + length, subKey);
    return true;
}

// The logged-in user's number, asked of the main window. A record that names user 0 is still an
// answer; only a missing record (or main window) fails.
bool loggedInUser(DWORD* user) {
    HWND main = vekMainGet();
    const DWORD* record = main ? (const DWORD*)SendMessage(main, WM_PLUG_GETUIS, 0, 0) : NULL;
    if (!record) return false;
    *user = record[0];
    return true;
}

} // namespace

DWORD vekRegIDGet(DWORD dwUser, LPCSTR szName, LPVOID pBuffer, DWORD dwSize, LPCSTR szSubKey) {
    if (dwUser == 0 && !loggedInUser(&dwUser)) return 0;
    char path[kPathMax];
    if (!buildPath(path, dwUser, NULL, szSubKey)) return 0;
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    DWORD read = vekRegGetValue(key, szName, pBuffer, dwSize);
    vekRegClose(key);
    return read;
}

BOOL vekRegIDSet(DWORD dwUser, LPCSTR szName, LPCVOID pData, DWORD dwSize, DWORD dwType,
                 LPCSTR szSubKey) {
    char path[kPathMax];
    if (!buildPath(path, dwUser, NULL, szSubKey)) return FALSE;
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    BOOL written = vekRegSetValue(key, szName, pData, dwSize, dwType);
    vekRegClose(key);
    return written;
}

BOOL vekRegIDDel(DWORD dwUser, LPCSTR szSection, LPCSTR szName, LPCSTR szSubKey) {
    char path[kPathMax];
    if (!szSection || !buildPath(path, dwUser, szSection, szSubKey)) return FALSE;
    PVEK_REGKEY key = vekRegOpen(path, HKEY_LOCAL_MACHINE);
    if (!key) return FALSE;
    vekRegDelValue(key, szName);
    vekRegClose(key);
    return TRUE;
}
