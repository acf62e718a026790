// Framework memory: zero-filled blocks of the process heap, whose sizes list files rely on.
#include "vekutil.h"

#include <string.h>

LPVOID vekAlloc(DWORD dwSize) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, dwSize); }

LPVOID vekReAlloc(LPVOID pBlock, DWORD dwSize) {
    if (!pBlock)
        return vekAlloc(dwSize);
    return HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, pBlock, dwSize);
}

BOOL vekFree(LPVOID pBlock) {
    // Validation first: a pointer the heap does not know is refused without being touched.
    if (!pBlock || !HeapValidate(GetProcessHeap(), 0, pBlock))
        return FALSE;
    return HeapFree(GetProcessHeap(), 0, pBlock);
}

DWORD vekSize(LPCVOID pBlock) {
    if (!pBlock)
        return 0;
    SIZE_T size = HeapSize(GetProcessHeap(), 0, pBlock);
    return size == (SIZE_T)-1 ? 0 : (DWORD)size;
}

LPSTR vekStrDup(LPCSTR szText) {
    if (!szText)
        return NULL;
    size_t length = strlen(szText);
    LPSTR copy = (LPSTR)vekAlloc((DWORD)(length + 1));
    if (copy)
        memcpy(copy, szText, length);
    return copy;
}
