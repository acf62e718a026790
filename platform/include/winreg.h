// The registry: hierarchical keys holding typed raw values. Keys are created on demand, names are
// compared without regard to case, and every result is one of the system error codes of winerror.h.
// Here the store is a database in the user's configuration folder, shared by every process.
#pragma once

#include "windef.h"

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;
typedef HKEY* LPHKEY;

// The predefined roots. HKEY_CLASSES_ROOT is the "Software\Classes" key under
// HKEY_LOCAL_MACHINE, as on Windows.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)((LONG)0x80000000))
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)((LONG)0x80000001))
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)((LONG)0x80000002))

// Value types: the store keeps the bytes exactly as given, with their type.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_DWORD_LITTLE_ENDIAN 4
#define REG_DWORD_BIG_ENDIAN 5
#define REG_LINK 6
#define REG_MULTI_SZ 7
#define REG_QWORD 11

// Access rights are accepted and not enforced: every key is fully accessible to its user.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_EXECUTE 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_RESERVED 0x00000000L
#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L

// Dispositions reported by RegCreateKeyEx.
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

struct _SECURITY_ATTRIBUTES;

VEK_BEGIN_DECLS

LONG WINAPI RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass,
                           DWORD dwOptions, REGSAM samDesired,
                           struct _SECURITY_ATTRIBUTES* lpSecurityAttributes, PHKEY phkResult,
                           LPDWORD lpdwDisposition);
LONG WINAPI RegCreateKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG WINAPI RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                         PHKEY phkResult);
LONG WINAPI RegOpenKey(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LONG WINAPI RegCloseKey(HKEY hKey);
// Changes are committed as each call returns; flushing has nothing left to do.
LONG WINAPI RegFlushKey(HKEY hKey);

LONG WINAPI RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                            LPBYTE lpData, LPDWORD lpcbData);
LONG WINAPI RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType,
                          const BYTE* lpData, DWORD cbData);
// The default (unnamed) REG_SZ value of a subkey, which RegSetValue creates when missing.
LONG WINAPI RegQueryValue(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData);
LONG WINAPI RegSetValue(HKEY hKey, LPCSTR lpSubKey, DWORD dwType, LPCSTR lpData, DWORD cbData);
LONG WINAPI RegDeleteValue(HKEY hKey, LPCSTR lpValueName);
// Deletes a key that has no subkeys; a key with subkeys is refused with ERROR_ACCESS_DENIED.
LONG WINAPI RegDeleteKey(HKEY hKey, LPCSTR lpSubKey);

LONG WINAPI RegEnumValue(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName,
                         LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
LONG WINAPI RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName,
                         LPDWORD lpReserved, LPSTR lpClass, LPDWORD lpcchClass,
                         PFILETIME lpftLastWriteTime);
LONG WINAPI RegEnumKey(HKEY hKey, DWORD dwIndex, LPSTR lpName, DWORD cchName);
LONG WINAPI RegQueryInfoKey(HKEY hKey, LPSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                            LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen,
                            LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                            LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime);

VEK_END_DECLS
