// Themes: the defines (named entries with a command, text, icons, colours and an optional plug-in),
// the fonts (system fonts and bitmap fonts), the icon cache and image lists a theme supplies, and
// the regions cut from bitmaps that shape skinned windows.
#pragma once

#include <windows.h>

#include <commctrl.h>

// Codes the framework gives a plug-in's notification entry.
#define NM_PLUG_INIT 109    // loaded; wParam = its define
#define NM_PLUG_DESTROY 110 // unloaded; wParam = its define
#define NM_PLUG_NOTIFY 113  // a Notify define of the plug-in was activated; wParam = that define

// Style flags of vekFontCreate and transparency flags of vekFontCreateBitmap.
#define VEKFONT_BOLD 0x100
#define VEKFONT_ITALIC 0x200
#define VEKFONT_UNDERLINE 0x400
#define VEKFONT_STRIKEOUT 0x800
#define VEKFONT_TRANSPARENT_GIVEN 0x100 // the colour argument is the transparent colour
#define VEKFONT_TRANSPARENT_FAFAFA 0x200

// Defines take identifiers from here on unless their script gives one.
#define VEK_DEFINE_FIRSTID 1000

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VEK_PLUGIN_PROC)(void);
// A plug-in's notification entry (F4).
typedef LRESULT (*VEK_PLUGIN_NOTIFY)(HWND hWnd, UINT uEvent, WPARAM wParam, LPARAM lParam);

// One theme define. 96 bytes on the 32-bit layout; pointers and handles are pointer-sized here.
typedef struct THEME_DEFINE {
    LPSTR szName;
    LPSTR szCommand; // the name itself when the script gives none; "Notify" forwards to a plug-in
    LPSTR szText;
    LPSTR szPlug;    // plug-in script
    int iIcon;
    WORD wID;
    WORD wUnused;
    HMODULE hModule;
    VEK_PLUGIN_PROC pfnF1;
    VEK_PLUGIN_PROC pfnF2;
    VEK_PLUGIN_PROC pfnF3;
    VEK_PLUGIN_NOTIFY pfnF4;
    VEK_PLUGIN_PROC pfnF5;
    COLORREF clr1;
    COLORREF clr2;
    COLORREF clr3;
    int iIcon2;
    int iIcon3;
    LPSTR szSound;
    LPSTR szSpare[4];
    struct THEME_DEFINE* pOwner; // a Notify define's plug-in define
    DWORD dwReserved;
} THEME_DEFINE, *PTHEME_DEFINE;

// A font: a bitmap font's glyph list and glyph size, or a system font with its colour.
typedef struct VEK_FONT {
    HIMAGELIST hList;
    int iWidth;
    int iHeight;
    HFONT hFont;
    COLORREF clrText;
    DWORD dwUnused;
} VEK_FONT, *PVEK_FONT;

PTHEME_DEFINE vekThemeGetDefine(LPCSTR szName);
PTHEME_DEFINE vekThemeGetDefineByID(WORD wID);
LPSTR vekThemeGetDefault(LPCSTR szName);
PTHEME_DEFINE vekThemeAddDefine(LPCSTR szName, LPCSTR szCommand, LPCSTR szImage, LPCSTR szText,
                                WORD wID, LPCSTR szPlug, COLORREF clr1, COLORREF clr2,
                                COLORREF clr3, LPCSTR szImage2, LPCSTR szImage3);
PVEK_FONT vekThemeGetFont(LPCSTR szName);
BOOL vekThemeAddFont(LPCSTR szName, LPCSTR szType, LPCSTR szFace, int nSize, DWORD dwFlags);
HIMAGELIST vekThemeGetList(LPCSTR szName);
BOOL vekThemeAddImageList(LPCSTR szName, LPCSTR szFile, int nWidth, BOOL bUnmasked);
HICON vekThemeGetIcon(LPCSTR szList, int iIndex);
// Loads the theme's scripts (current theme first, then "Default"); vekGUIInit calls it.
BOOL vekThemeLoad(void);
void vekThemeFree(void);

HIMAGELIST vekBMPToList(LPCSTR szFile, LPBITMAP pInfo, int nWidth, BOOL bMasked, int nCount);

BOOL vekFontInit(void);
void vekFontCleanup(void);
PVEK_FONT vekFontCreate(LPCSTR szFace, int nHeight, DWORD dwStyle);
PVEK_FONT vekFontCreateBitmap(LPCSTR szFile, DWORD dwFlags, COLORREF clrTransparent);
void vekFontSetColor(PVEK_FONT pFont, COLORREF clr);
int vekFontDraw(PVEK_FONT pFont, HDC hdc, LPRECT pRect, LPCSTR szText, UINT uFormat);
PVEK_FONT vekFontClose(PVEK_FONT pFont);

HRGN vekRgnFromBitmap(HBITMAP hBitmap);

#ifdef __cplusplus
}
#endif
