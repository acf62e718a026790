// Resources compiled into a program or module, without resource files: a module describes its
// dialogs, icons, cursors, bitmaps and strings in a table and adds it once, before first use
// (VEK_RESOURCES does it when the module loads). FindResource, LoadResource, DialogBoxParam,
// LoadIcon, LoadCursor, LoadImage and LoadString then find them by numeric id in that module.
//   - A dialog is described by VEKDLG; it is stored as the standard DLGTEMPLATE, so LockResource
//     hands back what DialogBoxIndirectParam takes.
//   - An icon or cursor is the bytes of an .ico or .cur file, a bitmap the bytes of a .bmp file.
//   - A string is a NUL-terminated text.
//   - Anything else (VEKRES_RAW) is kept as given, under the type named by `rawType`.
#pragma once

#include "../windef.h"

VEK_BEGIN_DECLS

typedef struct VEKDLGITEM {
    LPCSTR className; // "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX" or a registered class
    LPCSTR text;
    WORD id;
    DWORD style; // WS_CHILD is implied
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
} VEKDLGITEM;

typedef struct VEKDLG {
    DWORD style; // DS_SETFONT is implied when fontName is given
    DWORD exStyle;
    short x, y, cx, cy; // dialog units
    LPCSTR title;
    LPCSTR fontName; // NULL: the system font
    WORD pointSize;
    const VEKDLGITEM* items;
    UINT itemCount;
    LPCSTR className; // NULL: the standard dialog class
} VEKDLG;

#define VEKRES_DIALOG 1 // data: const VEKDLG*
#define VEKRES_ICON 2   // data: .ico file bytes
#define VEKRES_CURSOR 3 // data: .cur file bytes
#define VEKRES_BITMAP 4 // data: .bmp file bytes
#define VEKRES_STRING 5 // data: const char*
#define VEKRES_RAW 6    // data: bytes of type rawType

typedef struct VEKRESOURCE {
    UINT kind;
    WORD id;
    const void* data;
    DWORD size; // bytes; ignored for dialogs and strings
    LPCSTR rawType;
} VEKRESOURCE;

// Adds the resources of the module that holds `anywhereInModule` (any address of its code or
// data, such as the table itself). FALSE when the address belongs to no module or a dialog
// description is malformed.
BOOL WINAPI VekAddResources(const void* anywhereInModule, const VEKRESOURCE* table, UINT count);

VEK_END_DECLS

#ifdef __cplusplus
// Adds `table` (an array) when the module loads.
#define VEK_RESOURCES(table)                                                                    \
    static const int vek_resources_added_ =                                                     \
        (VekAddResources((const void*)(table), (table), sizeof(table) / sizeof((table)[0])), 0)
#endif
