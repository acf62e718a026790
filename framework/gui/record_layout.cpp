// The framework's records keep the field order and, on the 32-bit layout they were laid out for,
// the sizes programs and plug-ins built against them expect.
#include "vekgui.h"
#include "vekobj.h"
#include "vektheme.h"

#include <stddef.h>

static_assert(sizeof(void*) != 4 || sizeof(VEK_WINDOW) == 64, "VEK_WINDOW is 64 bytes");
static_assert(sizeof(void*) != 4 || sizeof(VEK_OBJECT) == 60, "VEK_OBJECT is 60 bytes");
static_assert(sizeof(void*) != 4 || sizeof(THEME_DEFINE) == 96, "THEME_DEFINE is 96 bytes");
static_assert(sizeof(void*) != 4 || sizeof(VEK_TRAY) == 20, "the tray record is five fields");
static_assert(sizeof(void*) != 4 || sizeof(VEK_FONT) == 24, "VEK_FONT is six fields");

// Field order, whatever the pointer size.
static_assert(offsetof(VEK_WINDOW, hWnd) == 0 && offsetof(VEK_WINDOW, pSkin) < offsetof(VEK_WINDOW, pObjects) &&
              offsetof(VEK_WINDOW, dwFlags) < offsetof(VEK_WINDOW, lParam) &&
              offsetof(VEK_WINDOW, nNextID) < offsetof(VEK_WINDOW, rcNormal) &&
              offsetof(VEK_WINDOW, szEscape) < offsetof(VEK_WINDOW, uDock) &&
              offsetof(VEK_WINDOW, uDockH) < offsetof(VEK_WINDOW, iMinW));
static_assert(offsetof(VEK_OBJECT, ObjName) == 0 && offsetof(VEK_OBJECT, x2) < offsetof(VEK_OBJECT, hWnd) &&
              offsetof(VEK_OBJECT, pData) < offsetof(VEK_OBJECT, dwReserved) &&
              offsetof(VEK_OBJECT, dwReserved) < offsetof(VEK_OBJECT, szAlignX));
static_assert(offsetof(THEME_DEFINE, szName) == 0 && offsetof(THEME_DEFINE, wID) < offsetof(THEME_DEFINE, hModule) &&
              offsetof(THEME_DEFINE, pfnF5) < offsetof(THEME_DEFINE, clr1) &&
              offsetof(THEME_DEFINE, iIcon3) < offsetof(THEME_DEFINE, szSound) &&
              offsetof(THEME_DEFINE, pOwner) < offsetof(THEME_DEFINE, dwReserved));
