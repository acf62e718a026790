// The framework's one general container: a locked, growable array of pointers to zero-filled heap
// records that the list owns, and its flat file form (each record as a 4-byte little-endian size
// followed by the record's bytes, repeated to the end of the file).
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VEK_LIST_CLEANUP)(LPVOID pRecord);
typedef int (*VEK_LIST_MATCH)(LPVOID pRecord, LPARAM lParam);
typedef int (*VEK_LIST_COMPARE)(const void* pSlotA, const void* pSlotB);

// Callers walk count/items directly between vekListLock and vekListUnlock, so the field order is
// part of the interface.
typedef struct VEK_LIST {
    DWORD count;              // number of slots in items
    LPVOID* items;            // slot array; null until the first record is added
    HANDLE mutex;             // recursive lock; null when it could not be created (no locking then)
    VEK_LIST_CLEANUP cleanup; // called with each record just before the list frees it
} VEK_LIST, *PVEK_LIST;

PVEK_LIST vekListCreate(void);
LPVOID vekListAlloc(PVEK_LIST pList, DWORD dwSize);
LPVOID vekListAdd(PVEK_LIST pList, LPCVOID pSource, DWORD dwSize);
BOOL vekListInsert(PVEK_LIST pList, LPCVOID pSource, DWORD dwSize, int nIndex);
LPVOID vekListGetIndex(PVEK_LIST pList, int nIndex);
BOOL vekListFree(PVEK_LIST pList, LPVOID pRecord);
BOOL vekListFreeIndex(PVEK_LIST pList, int nIndex);
BOOL vekListFreeAll(PVEK_LIST pList);
// Always returns null, for callers to store back into their handle.
PVEK_LIST vekListClose(PVEK_LIST pList);
BOOL vekListSetCleanup(PVEK_LIST pList, VEK_LIST_CLEANUP pfnCleanup);
LPVOID vekListFind(PVEK_LIST pList, VEK_LIST_MATCH pfnMatch, LPARAM lParam);
// Visits records in slot order until the callback returns 0; the number of calls made.
int vekListEnum(PVEK_LIST pList, VEK_LIST_MATCH pfnVisit, LPARAM lParam);
BOOL vekListSort(PVEK_LIST pList, VEK_LIST_COMPARE pfnCompare);
BOOL vekListLock(PVEK_LIST pList);
void vekListUnlock(PVEK_LIST pList);

// List files.
PVEK_LIST vekListLoad(LPCSTR szPath);
BOOL vekListSave(PVEK_LIST pList, LPCSTR szPath);
BOOL vekListAddToFile(LPCSTR szPath, LPCVOID pRecord);

#ifdef __cplusplus
}
#endif
