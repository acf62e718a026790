// The play-list: an ordered list of paths, a playing mode and a current position.
#include <cstdlib>
#include <cstring>

#include "playlist_internal.h"
#include "vekapi.h"

namespace vek::mp3 {

// Only the ASCII letters A to Z of text are lowered; suffix is compared as given. For example,
// "SONG.MP3" against ".mp3" lowers ".MP3" to ".mp3" and matches. Only length characters are read,
// so text need not end at length.
bool EndsWithNoCase(const char* text, size_t length, const char* suffix) {
    size_t n = strlen(suffix);
    if (length < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char a = text[length - n + i], b = suffix[i];
        if (a >= 'A' && a <= 'Z') a = (char)(a - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// pos may equal count, which appends. The list is created on first use, even if the position then
// turns out to be invalid.
bool PlayListInsert(PVEK_PLAYLIST pl, const char* path, size_t length, int pos) {
    if (!pl->pList) pl->pList = vekListCreate();
    if (!pl->pList || pos < 0 || (DWORD)pos > pl->pList->count) return false;
    // The list copies the record it is given: the path with room for its terminator.
    char* text = static_cast<char*>(vekAlloc((DWORD)length + 1));
    if (!text) return false;
    memcpy(text, path, length);
    BOOL done = vekListInsert(pl->pList, text, (DWORD)length + 1, pos);
    // The temporary copy is freed whether or not the insert succeeded.
    vekFree(text);
    return done != FALSE;
}

} // namespace vek::mp3

namespace {

// A null play-list or a list not yet created counts as empty, which lets the public functions
// accept null.
DWORD Count(PVEK_PLAYLIST pl) {
    return pl && pl->pList ? pl->pList->count : 0;
}

// Any index outside 0..count-1, negatives included, gives null; this is how Next, Prev and Current
// report that there is no entry.
LPCSTR EntryAt(PVEK_PLAYLIST pl, LONG index) {
    if (index < 0 || (DWORD)index >= Count(pl)) return nullptr;
    return static_cast<LPCSTR>(vekListGetIndex(pl->pList, (int)index));
}

// Shuffle picks any entry, the current one included; the generator is seeded from the clock.
LPCSTR Shuffle(PVEK_PLAYLIST pl) {
    DWORD count = Count(pl);
    if (count == 0) return nullptr;
    srand((unsigned)GetTickCount());
    // The pick becomes the current index, so Current returns it afterwards. For example, count 5
    // and rand() 17 give index 2.
    pl->lIndex = (LONG)((DWORD)rand() % count);
    return EntryAt(pl, pl->lIndex);
}

} // namespace

BOOL vekPlayListAdd(PVEK_PLAYLIST pPL, LPCSTR szPath, int nPos) {
    if (!pPL || !szPath) return FALSE;
    size_t length = strlen(szPath);
    // A path ending in ".m3u" in any case is loaded as a play-list file, which replaces the whole
    // list; nPos is then ignored.
    if (vek::mp3::EndsWithNoCase(szPath, length, ".m3u")) return vekPlayListLoad(pPL, szPath);
    return vek::mp3::PlayListInsert(pPL, szPath, length, nPos);
}

BOOL vekPlayListDel(PVEK_PLAYLIST pPL, int nIndex) {
    if (nIndex < 0 || (DWORD)nIndex >= Count(pPL)) return FALSE;
    return vekListFreeIndex(pPL->pList, nIndex);
}

void vekPlayListClose(PVEK_PLAYLIST pPL) {
    if (!pPL) return;
    pPL->pList = vekListClose(pPL->pList);
    // The position goes back to the start along with the entries.
    pPL->lIndex = 0;
}

void vekPlayListLoop(PVEK_PLAYLIST pPL) {
    if (pPL) pPL->dwMode = VEK_PLAYLIST_LOOP;
}

void vekPlayListShuffle(PVEK_PLAYLIST pPL) {
    if (pPL) pPL->dwMode = VEK_PLAYLIST_SHUFFLE;
}

LPCSTR vekPlayListCurrent(PVEK_PLAYLIST pPL) {
    return pPL ? EntryAt(pPL, pPL->lIndex) : nullptr;
}

LPCSTR vekPlayListNext(PVEK_PLAYLIST pPL) {
    DWORD count = Count(pPL);
    if (count == 0) return nullptr;
    switch (pPL->dwMode) {
    case VEK_PLAYLIST_LOOP:
        // Wraps from the last entry to 0; a negative or out-of-range index also restarts at 0.
        // With 3 entries, index 2 becomes 0.
        pPL->lIndex = pPL->lIndex >= 0 && (DWORD)pPL->lIndex + 1 < count ? pPL->lIndex + 1 : 0;
        return EntryAt(pPL, pPL->lIndex);
    case VEK_PLAYLIST_SHUFFLE:
        return Shuffle(pPL);
    default:
        // Without looping, the last entry has no successor: null is returned and the index stays
        // where it is.
        if (pPL->lIndex < 0 || (DWORD)pPL->lIndex + 1 >= count) return nullptr;
        return EntryAt(pPL, ++pPL->lIndex);
    }
}

LPCSTR vekPlayListPrev(PVEK_PLAYLIST pPL) {
    DWORD count = Count(pPL);
    if (count == 0) return nullptr;
    switch (pPL->dwMode) {
    case VEK_PLAYLIST_LOOP:
        // Wraps from 0 to the last entry, and an index beyond count also lands there. With 3
        // entries, index 0 becomes 2.
        pPL->lIndex =
            pPL->lIndex > 0 && (DWORD)pPL->lIndex <= count ? pPL->lIndex - 1 : (LONG)count - 1;
        return EntryAt(pPL, pPL->lIndex);
    case VEK_PLAYLIST_SHUFFLE:
        return Shuffle(pPL);
    default:
        // At the first entry the index is pinned to 0 and null is returned.
        if (pPL->lIndex <= 0) {
            pPL->lIndex = 0;
            return nullptr;
        }
        // An index beyond the list is clamped to count, so the decrement below lands on the last
        // entry.
        if ((DWORD)pPL->lIndex > count) pPL->lIndex = (LONG)count;
        return EntryAt(pPL, --pPL->lIndex);
    }
}
