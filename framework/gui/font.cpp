// Fonts: system fonts with a colour, and bitmap fonts cut from a sheet of 3 rows of 31 glyphs.
// Every font of the process is kept in one list so that forgotten ones are closed at the end.
#include "gui_internal.h"

#include "bitmap_copy.h"
#include "vekutil.h"

#include <string.h>

namespace {

// The sheet is cut into 31 columns by 3 rows, 93 cells in all. A cell is sheet width / 31 by sheet
// height / 3, and leftover pixels are ignored: a 320 x 38 sheet gives 10 x 12 glyphs.
constexpr int kColumns = 31;
constexpr int kRows = 3;
// Cell used for each of the three ellipsis dots; cellOf also maps '.' to this cell.
constexpr int kDot = 58;
constexpr COLORREF kFixedKey = 0xFAFAFA;

// Owns every VEK_FONT record; the pointers callers get from vekFontCreate and vekFontCreateBitmap
// point into it.
PVEK_LIST gFonts = NULL;

// Nulls both handles so a later close of the same record, such as the list cleanup, does nothing.
void closeFont(PVEK_FONT font) {
    if (font->hList) ImageList_Destroy(font->hList);
    if (font->hFont) DeleteObject(font->hFont);
    font->hList = NULL;
    font->hFont = NULL;
}

// Cleanup callback run by vekFontCleanup; it logs only fonts the caller never closed.
void sloppyFont(LPVOID record) {
    PVEK_FONT font = (PVEK_FONT)record;
    if (font->hList || font->hFont) vekDebug("VEKFONT: Clearing Sloppy Font.. 0x%x\n", (unsigned)(UINT_PTR)font);
    closeFont(font);
}

// Creates the list on first use. A null result makes both creators release the handles they made.
PVEK_FONT keep(const VEK_FONT& font) {
    if (!gFonts) vekFontInit();
    return gFonts ? (PVEK_FONT)vekListAdd(gFonts, &font, sizeof font) : NULL;
}

// The glyph cell of a character, or -1 for one the sheet does not hold.
int cellOf(unsigned char c) {
    // Letters ignore case and take cells 0-25; digits take 31-40. Symbols take 44 onward in string
    // order: '(' is 44, '.' is 58 and '#' is 60. The c check keeps the terminator from matching.
    // Characters with -1, such as a space, draw nothing but still take a cell's width.
    static const char kSymbols[] = "()-'!_+\\/[]^&%.=#";
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a';
    if (c >= '0' && c <= '9') return 31 + (c - '0');
    const char* at = c ? strchr(kSymbols, c) : NULL;
    return at ? 44 + (int)(at - kSymbols) : -1;
}

// Draws fixed-width glyphs and returns the number of cells used, not a height as DrawText does.
// Too-wide text with DT_END_ELLIPSIS keeps w / gw - 3 glyphs and adds 3 dots: w 100 and gw 10 give
// 7 glyphs and 3 dots. Without DT_END_ELLIPSIS and DT_NOCLIP it keeps w / gw glyphs; with
// DT_NOCLIP it keeps all of them.
int drawBitmapText(PVEK_FONT font, HDC hdc, LPRECT rect, LPCSTR text, UINT format) {
    int n = (int)strlen(text);
    int w = rect->right - rect->left;
    int gw = font->iWidth, gh = font->iHeight;
    if (gw <= 0 || gh <= 0) return 0;
    int glyphs = n, dots = 0;
    if (n * gw > w) {
        if (format & DT_END_ELLIPSIS) {
            glyphs = w / gw - 3;
            dots = 3;
        } else if (!(format & DT_NOCLIP)) {
            glyphs = w / gw;
        }
    }
    // Covers empty text and, with an ellipsis, rectangles narrower than four cells.
    if (glyphs < 1) return 0;
    int top = rect->top;
    int left = rect->left;
    if (format & DT_VCENTER) top += (rect->bottom - rect->top - gh) / 2;
    if (format & DT_CENTER) left += (w - n * gw) / 2;
    // Like DrawText, DT_CALCRECT only sizes the rectangle to the cells that would be drawn, and
    // draws nothing.
    if (format & DT_CALCRECT) {
        rect->right = left + (glyphs + dots) * gw;
        rect->bottom = top + gh;
        return glyphs + dots;
    }
    int x = left;
    for (int i = 0; i < glyphs; i++, x += gw) {
        int cell = cellOf((unsigned char)text[i]);
        if (cell >= 0) ImageList_Draw(font->hList, cell, hdc, x, top, ILD_TRANSPARENT);
    }
    for (int i = 0; i < dots; i++, x += gw) ImageList_Draw(font->hList, kDot, hdc, x, top, ILD_TRANSPARENT);
    return glyphs + dots;
}

} // namespace

// Calling it again once the list exists does nothing.
BOOL vekFontInit(void) {
    if (gFonts) return TRUE;
    gFonts = vekListCreate();
    if (gFonts) vekListSetCleanup(gFonts, sloppyFont);
    return gFonts != NULL;
}

void vekFontCleanup(void) {
    gFonts = vekListClose(gFonts);
}

// Width 0 lets GDI choose the width. The record is zero-filled, so the text colour starts at 0
// until vekFontSetColor changes it.
PVEK_FONT vekFontCreate(LPCSTR szFace, int nHeight, DWORD dwStyle) {
    HFONT handle = CreateFont(nHeight, 0, 0, 0, (dwStyle & VEKFONT_BOLD) ? FW_BOLD : FW_NORMAL,
                              (dwStyle & VEKFONT_ITALIC) != 0, (dwStyle & VEKFONT_UNDERLINE) != 0,
                              (dwStyle & VEKFONT_STRIKEOUT) != 0, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, szFace ? szFace : "");
    if (!handle) {
        vekDebug("VEKFONT: Could Not CreateFont() (%ld)\n", (long)GetLastError());
        return NULL;
    }
    VEK_FONT font = {};
    font.hFont = handle;
    PVEK_FONT kept = keep(font);
    if (!kept) DeleteObject(handle);
    return kept;
}

// The sheet bitmap is deleted once it has been cut; only the image list of 93 masked cells stays
// in the record.
PVEK_FONT vekFontCreateBitmap(LPCSTR szFile, DWORD dwFlags, COLORREF clrTransparent) {
    HBITMAP sheet = vekgui::loadThemeBitmap(szFile);
    if (!sheet) {
        vekDebug("VEKFONT: Failed to LoadImage()\n");
        return NULL;
    }
    BITMAP info;
    GetObject(sheet, sizeof info, &info);
    int height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    VEK_FONT font = {};
    font.iWidth = info.bmWidth / kColumns;
    font.iHeight = height / kRows;
    font.hList = font.iWidth > 0 && font.iHeight > 0
                     ? ImageList_Create(font.iWidth, font.iHeight, ILC_COLOR32 | ILC_MASK,
                                        kColumns * kRows, 0)
                     : NULL;
    if (!font.hList) {
        vekDebug("VEKFONT: Failed to ImageList_Create\n");
        DeleteObject(sheet);
        return NULL;
    }
    HDC screen = GetDC(NULL);
    HDC source = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(source, sheet);
    // Transparency key, in order of priority: the fixed key when VEKFONT_TRANSPARENT_FAFAFA is
    // set, else clrTransparent when VEKFONT_TRANSPARENT_GIVEN is set, else the sheet's top-left
    // pixel.
    COLORREF key = (dwFlags & VEKFONT_TRANSPARENT_FAFAFA) ? kFixedKey
                   : (dwFlags & VEKFONT_TRANSPARENT_GIVEN) ? clrTransparent
                                                            : GetPixel(source, 0, 0);
    for (int row = 0; row < kRows; row++) {
        for (int column = 0; column < kColumns; column++) {
            // Cells are made like the screen, not like the sheet, so a monochrome sheet still
            // gives colour glyphs.
            HBITMAP cell = vek::copyToBitmap(screen, source, column * font.iWidth, row * font.iHeight,
                                             font.iWidth, font.iHeight);
            ImageList_AddMasked(font.hList, cell, key);
            DeleteObject(cell);
        }
    }
    SelectObject(source, old);
    DeleteDC(source);
    ReleaseDC(NULL, screen);
    DeleteObject(sheet);
    PVEK_FONT kept = keep(font);
    if (!kept) ImageList_Destroy(font.hList);
    return kept;
}

void vekFontSetColor(PVEK_FONT pFont, COLORREF clr) {
    if (pFont) pFont->clrText = clr;
}

// Bitmap fonts ignore clrText. System fonts draw with a transparent background, and the DC's font,
// mode and colour are put back afterwards.
int vekFontDraw(PVEK_FONT pFont, HDC hdc, LPRECT pRect, LPCSTR szText, UINT uFormat) {
    if (!pFont || !szText || !hdc || !pRect) return 0;
    if (pFont->hList) return drawBitmapText(pFont, hdc, pRect, szText, uFormat);
    HGDIOBJ old = SelectObject(hdc, pFont->hFont);
    int oldMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColour = SetTextColor(hdc, pFont->clrText);
    UINT format = uFormat | DT_EXPANDTABS;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE, so it is added.
    if (uFormat & DT_VCENTER) format |= DT_SINGLELINE;
    int drawn = DrawText(hdc, szText, -1, pRect, format);
    SetTextColor(hdc, oldColour);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, old);
    return drawn;
}

// Always returns null, so callers can write p = vekFontClose(p); the record is removed from gFonts
// and p must not be used again.
PVEK_FONT vekFontClose(PVEK_FONT pFont) {
    if (!pFont) return NULL;
    closeFont(pFont);
    if (gFonts) vekListFree(gFonts, pFont);
    return NULL;
}
