// The shared 256-colour palette of the theme ("palette.pal": a 24-byte header, then 256 entries of
// blue, green, red and a spare byte), realised on displays of 8 bits per pixel or less.
#include "gui_internal.h"

#include <vector>

namespace {

// The entries start after this many header bytes, so entry i begins at 24 + 4 * i. The last entry
// (i = 255) begins at 1044, and the whole file read is 1048 bytes.
constexpr DWORD kHeader = 24;
constexpr int kColours = 256;

// The current palette handle. It is replaced only after a new one has been created, and it is
// deleted only by paletteFree.
HPALETTE gPalette = NULL;

} // namespace

namespace vekgui {

void paletteFree() {
    // The handle is set to NULL afterwards, so a second call deletes nothing.
    if (gPalette) DeleteObject(gPalette);
    gPalette = NULL;
}

} // namespace vekgui

HPALETTE vekGUIGetPalette(void) {
    return gPalette;
}

BOOL vekGUILoadMainPal(LPCSTR szFile) {
    char path[MAX_PATH];
    if (!vekgui::themeFile(szFile, path)) return FALSE;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return FALSE;
    BYTE bytes[kHeader + kColours * 4];
    DWORD read = 0;
    // Anything but a complete 1048-byte read fails, and the palette already loaded stays in use.
    BOOL ok = ReadFile(file, bytes, sizeof bytes, &read, NULL) && read == sizeof bytes;
    CloseHandle(file);
    if (!ok) return FALSE;
    std::vector<BYTE> block(sizeof(LOGPALETTE) + kColours * sizeof(PALETTEENTRY));
    LOGPALETTE* palette = (LOGPALETTE*)block.data();
    palette->palVersion = 0x300;
    palette->palNumEntries = kColours;
    for (int i = 0; i < kColours; i++) {
        const BYTE* entry = bytes + kHeader + i * 4;
        // The file stores blue, green, red, but PALETTEENTRY takes red, green, blue, so the bytes
        // are read in reverse order.
        palette->palPalEntry[i] = {entry[2], entry[1], entry[0], PC_NOCOLLAPSE};
    }
    HPALETTE made = CreatePalette(palette);
    if (!made) return FALSE;
    // The old palette is freed only once CreatePalette has succeeded, so a failed load never
    // leaves gPalette empty.
    vekgui::paletteFree();
    gPalette = made;
    return TRUE;
}

BOOL vekGUIRealize(HWND hWnd) {
    if (!gPalette || !IsWindow(hWnd)) return FALSE;
    HDC hdc = GetDC(hWnd);
    if (!hdc) return FALSE;
    UINT changed = 0;
    // On deeper displays nothing is realised, changed stays 0 and the call returns FALSE.
    if (GetDeviceCaps(hdc, BITSPIXEL) <= 8) {
        HPALETTE old = SelectPalette(hdc, gPalette, FALSE);
        changed = RealizePalette(hdc);
        // The previous palette is selected back before the DC is released.
        SelectPalette(hdc, old, FALSE);
    }
    ReleaseDC(hWnd, hdc);
    // The window is repainted only when realisation changed some entries.
    if (changed) InvalidateRect(hWnd, NULL, TRUE);
    return changed != 0;
}
