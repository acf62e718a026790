// Open-key records over the registry: every key is opened by creating it, so a setting read for
// the first time leaves its (empty) key behind.
#include "vekreg.h"
#include "vekutil.h"

PVEK_REGKEY vekRegOpen(LPCSTR szSubKey, HKEY hRoot) {
    PVEK_REGKEY record = (PVEK_REGKEY)vekAlloc(sizeof(VEK_REGKEY));
    if (!record) return NULL;
    record->root = hRoot;
    record->path = vekStrDup(szSubKey ? szSubKey : "");
    char keyClass[] = "VEK2";
    DWORD disposition = 0;
    if (!record->path ||
        RegCreateKeyEx(hRoot, record->path, 0, keyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                       NULL, &record->key, &disposition) != ERROR_SUCCESS) {
        vekFree(record->path);
        vekFree(record);
        return NULL;
    }
    return record;
}

PVEK_REGKEY vekRegClose(PVEK_REGKEY pKey) {
    if (!pKey) return NULL;
    if (pKey->key) RegCloseKey(pKey->key);
    vekFree(pKey->path);
    vekFree(pKey);
    return NULL;
}

DWORD vekRegGetValue(PVEK_REGKEY pKey, LPCSTR szName, LPVOID pBuffer, DWORD dwSize) {
    if (!pKey || !pKey->key || !pBuffer) return 0;
    DWORD size = dwSize;
    if (RegQueryValueEx(pKey->key, szName, NULL, NULL, (LPBYTE)pBuffer, &size) != ERROR_SUCCESS)
        return 0;
    return size;
}

BOOL vekRegSetValue(PVEK_REGKEY pKey, LPCSTR szName, LPCVOID pData, DWORD dwSize, DWORD dwType) {
    if (!pKey || !pKey->key) return FALSE;
    return RegSetValueEx(pKey->key, szName, 0, dwType, (const BYTE*)pData, dwSize) == ERROR_SUCCESS;
}

BOOL vekRegDelValue(PVEK_REGKEY pKey, LPCSTR szName) {
    if (!pKey || !pKey->key) return FALSE;
    return RegDeleteValue(pKey->key, szName) == ERROR_SUCCESS;
}

LONG vekRegEnumValue(PVEK_REGKEY pKey, DWORD dwIndex, LPVOID pBuffer, DWORD dwSize) {
    if (!pKey || !pKey->key) return ERROR_INVALID_HANDLE;
    // Callers want the data only; the name is read because the call requires room for it.
    char name[255];
    DWORD nameSize = sizeof name;
    DWORD size = dwSize;
    return RegEnumValue(pKey->key, dwIndex, name, &nameSize, NULL, NULL, (LPBYTE)pBuffer, &size);
}
