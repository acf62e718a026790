// The framework's locked list of owned heap records. The slot array grows and shrinks by exactly one
// slot per add and remove: lists here hold at most a few thousand records, and a record's index is
// its position among the records at all times.
#include "veklist.h"

#include "listlock.h"
#include "vekutil.h"

#include <stdlib.h>
#include <string.h>

using vek::ListLock;

namespace {

constexpr DWORD kLockTimeoutMs = 10000;

bool validIndex(PVEK_LIST list, int index) { return index >= 0 && (DWORD)index < list->count; }

// The first null slot, making one at the end when there is none; count when that fails.
DWORD freeSlot(PVEK_LIST list) {
    for (DWORD i = 0; i < list->count; i++) {
        if (!list->items[i])
            return i;
    }
    LPVOID* grown = (LPVOID*)vekReAlloc(list->items, (list->count + 1) * sizeof(LPVOID));
    if (!grown)
        return list->count;
    list->items = grown;
    list->items[list->count] = NULL;
    return list->count++;
}

// Takes slot `index` out of the array, closing the gap.
void removeSlot(PVEK_LIST list, DWORD index) {
    list->count--;
    memmove(&list->items[index], &list->items[index + 1], (list->count - index) * sizeof(LPVOID));
    // Shrinking cannot lose data; should the heap refuse, the larger array simply stays.
    LPVOID* shrunk = (LPVOID*)vekReAlloc(list->items, list->count * sizeof(LPVOID));
    if (shrunk)
        list->items = shrunk;
}

DWORD slotOf(PVEK_LIST list, LPCVOID record) {
    for (DWORD i = 0; i < list->count; i++) {
        if (list->items[i] == record)
            return i;
    }
    return list->count;
}

} // namespace

PVEK_LIST vekListCreate(void) {
    PVEK_LIST list = (PVEK_LIST)vekAlloc(sizeof(VEK_LIST));
    if (list)
        list->mutex = CreateMutex(NULL, FALSE, NULL);
    return list;
}

BOOL vekListLock(PVEK_LIST pList) {
    if (!pList)
        return FALSE;
    if (!pList->mutex)
        return TRUE;
    DWORD result = WaitForSingleObject(pList->mutex, kLockTimeoutMs);
    if (result == WAIT_OBJECT_0)
        return TRUE;
    // An abandoned mutex is ours now. The operation still fails (the list may be half-changed), but
    // keeping the mutex would shut every other thread out of the list for good.
    if (result == WAIT_ABANDONED)
        ReleaseMutex(pList->mutex);
    return FALSE;
}

void vekListUnlock(PVEK_LIST pList) {
    if (pList && pList->mutex)
        ReleaseMutex(pList->mutex);
}

LPVOID vekListAlloc(PVEK_LIST pList, DWORD dwSize) {
    ListLock lock(pList);
    if (!lock)
        return NULL;
    DWORD slot = freeSlot(pList);
    if (slot == pList->count)
        return NULL;
    // On failure the slot stays null and the next add reuses it.
    pList->items[slot] = vekAlloc(dwSize);
    return pList->items[slot];
}

LPVOID vekListAdd(PVEK_LIST pList, LPCVOID pSource, DWORD dwSize) {
    ListLock lock(pList);
    if (!lock)
        return NULL;
    LPVOID record = vekListAlloc(pList, dwSize);
    if (record && pSource)
        memcpy(record, pSource, dwSize);
    return record;
}

BOOL vekListInsert(PVEK_LIST pList, LPCVOID pSource, DWORD dwSize, int nIndex) {
    ListLock lock(pList);
    if (!lock || nIndex < 0 || (DWORD)nIndex > pList->count)
        return FALSE;
    LPVOID record = vekListAdd(pList, pSource, dwSize);
    if (!record)
        return FALSE;
    // The record took the first free slot, which is the last one; an index past a slot that an
    // earlier failed add left null simply appends.
    DWORD landed = slotOf(pList, record);
    if ((DWORD)nIndex > landed)
        nIndex = (int)landed;
    memmove(&pList->items[nIndex + 1], &pList->items[nIndex], (landed - nIndex) * sizeof(LPVOID));
    pList->items[nIndex] = record;
    return TRUE;
}

LPVOID vekListGetIndex(PVEK_LIST pList, int nIndex) {
    ListLock lock(pList);
    if (!lock || !validIndex(pList, nIndex))
        return NULL;
    return pList->items[nIndex];
}

BOOL vekListFree(PVEK_LIST pList, LPVOID pRecord) {
    if (!pList || !pList->items)
        return FALSE;
    ListLock lock(pList);
    if (!lock)
        return FALSE;
    DWORD slot = slotOf(pList, pRecord);
    if (slot == pList->count)
        return FALSE;
    // The record leaves the array before its clean-up runs, so a clean-up that frees records of the
    // same list (or reaches this record again) cannot free it twice or shift it under our feet.
    removeSlot(pList, slot);
    if (pRecord) {
        if (pList->cleanup)
            pList->cleanup(pRecord);
        vekFree(pRecord);
    }
    return TRUE;
}

BOOL vekListFreeIndex(PVEK_LIST pList, int nIndex) {
    ListLock lock(pList);
    if (!lock || !validIndex(pList, nIndex))
        return FALSE;
    return vekListFree(pList, pList->items[nIndex]);
}

BOOL vekListFreeAll(PVEK_LIST pList) {
    ListLock lock(pList);
    if (!lock)
        return FALSE;
    while (pList->count > 0) {
        if (!vekListFree(pList, pList->items[0]))
            break;
    }
    return TRUE;
}

PVEK_LIST vekListClose(PVEK_LIST pList) {
    if (!pList || !vekListLock(pList))
        return NULL;
    DWORD start = GetTickCount();
    while (pList->count > 0 && vekInfi(&start, 0, "vekListClose")) {
        if (!vekListFree(pList, pList->items[0]))
            break;
    }
    vekFree(pList->items);
    pList->items = NULL;
    pList->count = 0;
    vekListUnlock(pList);
    if (pList->mutex)
        CloseHandle(pList->mutex);
    vekFree(pList);
    return NULL;
}

BOOL vekListSetCleanup(PVEK_LIST pList, VEK_LIST_CLEANUP pfnCleanup) {
    ListLock lock(pList);
    if (!lock)
        return FALSE;
    pList->cleanup = pfnCleanup;
    return TRUE;
}

LPVOID vekListFind(PVEK_LIST pList, VEK_LIST_MATCH pfnMatch, LPARAM lParam) {
    ListLock lock(pList);
    if (!lock || !pfnMatch)
        return NULL;
    for (DWORD i = 0; i < pList->count; i++) {
        LPVOID record = pList->items[i];
        if (record && pfnMatch(record, lParam))
            return record;
    }
    return NULL;
}

int vekListEnum(PVEK_LIST pList, VEK_LIST_MATCH pfnVisit, LPARAM lParam) {
    ListLock lock(pList);
    if (!lock || !pfnVisit)
        return 0;
    int calls = 0;
    // count is read on every pass: a callback may remove records.
    for (DWORD i = 0; i < pList->count; i++) {
        LPVOID record = pList->items[i];
        if (!record)
            continue;
        calls++;
        if (!pfnVisit(record, lParam))
            break;
    }
    return calls;
}

BOOL vekListSort(PVEK_LIST pList, VEK_LIST_COMPARE pfnCompare) {
    ListLock lock(pList);
    if (!lock || !pfnCompare)
        return FALSE;
    // A slot left null by a failed add is always the last one; comparators never see it.
    DWORD records = pList->count;
    while (records > 0 && !pList->items[records - 1])
        records--;
    if (records > 1)
        qsort(pList->items, records, sizeof(LPVOID), pfnCompare);
    return TRUE;
}
