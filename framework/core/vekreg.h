// The settings store: registry keys opened (and created when missing) through a small record, and
// shortcuts for the settings of one user number under "Software\VEK2". Failures come back as 0 or
// null; nothing is shown to the user.
#pragma once

#include <windows.h>

// The product key; each user number has its own key below it.
#define VEK_REG_PRODUCT "Software\\VEK2"

#ifdef __cplusplus
extern "C" {
#endif

// An open key. Belongs to one caller at a time.
typedef struct VEK_REGKEY {
    HKEY key;   // the open key
    HKEY root;  // the predefined root it was opened under
    LPSTR path; // copy of the sub-key path
} VEK_REGKEY, *PVEK_REGKEY;

// Opens the key, creating it when missing; null on failure.
PVEK_REGKEY vekRegOpen(LPCSTR szSubKey, HKEY hRoot);
// Closes the key and frees the record (null is accepted); returns null to store back.
PVEK_REGKEY vekRegClose(PVEK_REGKEY pKey);
// Reads a value's bytes, whatever its type: the number read, or 0 when the value is missing or
// does not fit the buffer.
DWORD vekRegGetValue(PVEK_REGKEY pKey, LPCSTR szName, LPVOID pBuffer, DWORD dwSize);
BOOL vekRegSetValue(PVEK_REGKEY pKey, LPCSTR szName, LPCVOID pData, DWORD dwSize, DWORD dwType);
BOOL vekRegDelValue(PVEK_REGKEY pKey, LPCSTR szName);
// Reads the data of the value at dwIndex; the registry's status: ERROR_SUCCESS, or
// ERROR_NO_MORE_ITEMS past the last value.
LONG vekRegEnumValue(PVEK_REGKEY pKey, DWORD dwIndex, LPVOID pBuffer, DWORD dwSize);

// Per-user settings in "Software\VEK2\<user>" plus szSubKey, which is appended as given (so it
// starts with a backslash). vekRegIDGet takes user number 0 as the logged-in user, asking the main
// window; without an answer it reads nothing. Get returns the bytes read, Set 1 or 0.
DWORD vekRegIDGet(DWORD dwUser, LPCSTR szName, LPVOID pBuffer, DWORD dwSize, LPCSTR szSubKey);
BOOL vekRegIDSet(DWORD dwUser, LPCSTR szName, LPCVOID pData, DWORD dwSize, DWORD dwType,
                 LPCSTR szSubKey);
// Deletes a value in "Software\VEK2\<user>\<section>" plus szSubKey: 1 once the key could be
// opened, whether or not the value existed.
BOOL vekRegIDDel(DWORD dwUser, LPCSTR szSection, LPCSTR szName, LPCSTR szSubKey);

#ifdef __cplusplus
}
#endif
