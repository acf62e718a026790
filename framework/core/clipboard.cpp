// Plain text onto the clipboard.
#include "vekutil.h"

#include <win/clipboard.h>

#include <string.h>

BOOL vekClipboardSet(HWND hOwner, LPCVOID pData, DWORD dwSize) {
    if (!pData)
        return FALSE;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, dwSize);
    if (!block)
        return FALSE;
    LPVOID copy = GlobalLock(block);
    if (!copy) {
        GlobalFree(block);
        return FALSE;
    }
    memcpy(copy, pData, dwSize);
    GlobalUnlock(block);
    if (!OpenClipboard(hOwner)) {
        GlobalFree(block);
        return FALSE;
    }
    EmptyClipboard();
    // Once the clipboard has accepted the block it is the clipboard's to free.
    BOOL placed = SetClipboardData(CF_TEXT, block) != NULL;
    CloseClipboard();
    if (!placed)
        GlobalFree(block);
    return placed;
}
