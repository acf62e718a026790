// What a theme supplies besides defines: named fonts, named image lists cut from bitmap strips,
// and the icon cache of "icons/NN.ico" files.
#include "theme_internal.h"

#include "bitmap_copy.h"
#include "vekutil.h"

#include <stdio.h>

namespace {

// A list record owns both its copied name and its font; freeNamedFont releases both when the list
// is closed.
struct NamedFont {
    LPSTR name;
    PVEK_FONT font;
};

struct NamedList {
    LPSTR name;
    HIMAGELIST list;
};

// Icons are keyed by index alone. A NULL icon records a file that could not be loaded.
struct CachedIcon {
    DWORD unused;
    int index;
    HICON icon;
};

// iconsCreate makes gIcons and gLists, and fontsCreate makes gThemeFonts; fontsFree closes gLists
// as well as the fonts, while iconsFree closes only gIcons.
PVEK_LIST gThemeFonts = NULL;
PVEK_LIST gLists = NULL;
PVEK_LIST gIcons = NULL;

void freeNamedFont(LPVOID record) {
    NamedFont* entry = (NamedFont*)record;
    vekFontClose(entry->font);
    vekFree(entry->name);
}

void freeNamedList(LPVOID record) {
    NamedList* entry = (NamedList*)record;
    if (entry->list) ImageList_Destroy(entry->list);
    vekFree(entry->name);
}

void freeIcon(LPVOID record) {
    CachedIcon* entry = (CachedIcon*)record;
    if (entry->icon) DestroyIcon(entry->icon);
}

int matchFont(LPVOID record, LPARAM name) {
    return vekgui::sameText(((NamedFont*)record)->name, (LPCSTR)name);
}
int matchList(LPVOID record, LPARAM name) {
    return vekgui::sameText(((NamedList*)record)->name, (LPCSTR)name);
}
// The LPARAM carries the index itself, not a pointer to it.
int matchIndex(LPVOID record, LPARAM index) {
    return ((CachedIcon*)record)->index == (int)index;
}
int matchIcon(LPVOID record, LPARAM icon) {
    return ((CachedIcon*)record)->icon == (HICON)icon;
}

// The cleanup is set only when the list was created, so a NULL list is passed back unchanged.
PVEK_LIST listWith(VEK_LIST_CLEANUP cleanup) {
    PVEK_LIST list = vekListCreate();
    if (list) vekListSetCleanup(list, cleanup);
    return list;
}

} // namespace

namespace vektheme {

// Repeated calls reuse the existing list; the result reports whether a list exists.
bool fontsCreate() {
    if (!gThemeFonts) gThemeFonts = listWith(freeNamedFont);
    return gThemeFonts != NULL;
}

void fontsFree() {
    gThemeFonts = vekListClose(gThemeFonts);
    gLists = vekListClose(gLists);
}

void iconsCreate() {
    if (!gIcons) gIcons = listWith(freeIcon);
    if (!gLists) gLists = listWith(freeNamedList);
}

void iconsFree() {
    gIcons = vekListClose(gIcons);
}

} // namespace vektheme

namespace vekgui {

// Only icons that are in the cache count; a NULL icon or a missing cache gives false.
bool themeOwnsIcon(HICON icon) {
    return gIcons && icon && vekListFind(gIcons, matchIcon, (LPARAM)icon);
}

} // namespace vekgui

PVEK_FONT vekThemeGetFont(LPCSTR szName) {
    NamedFont* entry =
        gThemeFonts && szName ? (NamedFont*)vekListFind(gThemeFonts, matchFont, (LPARAM)szName)
                              : NULL;
    return entry ? entry->font : NULL;
}

BOOL vekThemeAddFont(LPCSTR szName, LPCSTR szType, LPCSTR szFace, int nSize, DWORD dwFlags) {
    if (!szName || !szType || !szFace || !vektheme::fontsCreate()) return FALSE;
    // A name already present keeps its first font, and the call still reports success.
    if (vekThemeGetFont(szName)) return TRUE;
    // A "Bitmap" type makes a bitmap font from the face and ignores nSize.
    PVEK_FONT font = vekgui::sameText(szType, "Bitmap") ? vekFontCreateBitmap(szFace, dwFlags, 0)
                                                        : vekFontCreate(szFace, nSize, dwFlags);
    if (!font) return FALSE;
    NamedFont entry = {vekStrDup(szName), font};
    if (vekListAdd(gThemeFonts, &entry, sizeof entry)) return TRUE;
    // If the record can't be added, the font and the name copy are freed here, because the list
    // does not own them yet.
    vekFontClose(font);
    vekFree(entry.name);
    return FALSE;
}

HIMAGELIST vekThemeGetList(LPCSTR szName) {
    NamedList* entry =
        gLists && szName ? (NamedList*)vekListFind(gLists, matchList, (LPARAM)szName) : NULL;
    return entry ? entry->list : NULL;
}

BOOL vekThemeAddImageList(LPCSTR szName, LPCSTR szFile, int nWidth, BOOL bUnmasked) {
    if (!szName || !szFile) return FALSE;
    // gLists is created by iconsCreate, so it is called here before the check.
    vektheme::iconsCreate();
    if (!gLists) return FALSE;
    if (vekThemeGetList(szName)) return TRUE;
    // bUnmasked is inverted into the masked flag.
    HIMAGELIST list = vekBMPToList(szFile, NULL, nWidth, !bUnmasked, 0);
    if (!list) return FALSE;
    NamedList entry = {vekStrDup(szName), list};
    if (vekListAdd(gLists, &entry, sizeof entry)) return TRUE;
    ImageList_Destroy(list);
    vekFree(entry.name);
    return FALSE;
}

HICON vekThemeGetIcon(LPCSTR szList, int iIndex) {
    vektheme::iconsCreate();
    if (!gIcons) return NULL;
    CachedIcon* cached = (CachedIcon*)vekListFind(gIcons, matchIndex, (LPARAM)iIndex);
    if (cached) return cached->icon;
    char name[64];
    char path[MAX_PATH];
    // The index is padded to at least two digits: 7 gives "icons/07.ico", and 123 gives
    // "icons/123.ico".
    snprintf(name, sizeof name, "icons/%.2ld.ico", (long)iIndex);
    HICON icon = vekgui::themeFile(name, path)
                     ? (HICON)LoadImage(NULL, path, IMAGE_ICON, 16, 16, LR_LOADFROMFILE)
                     : NULL;
    // A missing icon is remembered too, so the disk is asked once.
    CachedIcon entry = {0, iIndex, icon};
    // When caching fails, the loaded icon is destroyed and NULL returned, so no uncached handle
    // reaches a caller.
    if (!vekListAdd(gIcons, &entry, sizeof entry) && icon) {
        DestroyIcon(icon);
        return NULL;
    }
    return icon;
}

HIMAGELIST vekBMPToList(LPCSTR szFile, LPBITMAP pInfo, int nWidth, BOOL bMasked, int nCount) {
    HBITMAP bitmap = vekgui::loadThemeBitmap(szFile);
    BITMAP info;
    if (!bitmap || !GetObject(bitmap, sizeof info, &info)) {
        if (bitmap) DeleteObject(bitmap);
        vekError("Could not load bitmap: %s", szFile ? szFile : "");
        return NULL;
    }
    // pInfo is filled before the cells are checked, so it holds the bitmap's size even if no list
    // is made.
    if (pInfo) *pInfo = info;
    // A negative height marks a top-down bitmap, so the absolute value is taken.
    int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    // Cell size: with nCount given, cell = width/nCount (64 wide, nCount 4 gives 16); otherwise
    // each cell is nWidth wide, and nCount = bmWidth/width (a 64-wide strip with nWidth 16 gives
    // 4).
    int width = nWidth > 0 ? nWidth : info.bmWidth;
    int cell = width;
    if (nCount > 0) cell = width / nCount;
    else nCount = info.bmWidth / width;
    HIMAGELIST list = cell > 0 && nCount > 0
                          ? ImageList_Create(cell, height, ILC_COLOR24 | (bMasked ? ILC_MASK : 0),
                                             nCount, 0)
                          : NULL;
    if (list) {
        HDC screen = GetDC(NULL);
        HDC source = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(source, bitmap);
        // The top-left pixel's colour is used as the transparent colour for masked images.
        COLORREF key = GetPixel(source, 0, 0);
        // The loop stops before any cell that would reach past the bitmap's right edge.
        for (int i = 0; i < nCount && (i + 1) * cell <= info.bmWidth; i++) {
            HBITMAP piece = vek::copyToBitmap(screen, source, i * cell, 0, cell, height);
            if (bMasked) ImageList_AddMasked(list, piece, key);
            else ImageList_Add(list, piece, NULL);
            DeleteObject(piece);
        }
        SelectObject(source, old);
        DeleteDC(source);
        ReleaseDC(NULL, screen);
    }
    // The source bitmap is deleted in every case; the list holds its own copies of the pieces.
    DeleteObject(bitmap);
    return list;
}
