// Style keywords of window and control statements: window styles, extended styles, GUI flags and
// menu-alignment flags, each a key without value that ORs its bit into one of four words.
#include "gui_internal.h"

namespace {

// One style keyword: its name as written in the script and the bits it adds.
struct Keyword {
    const char* name;
    DWORD value;
};

// Some names share a value, such as Child and ChildWindow, Iconic and Minimize, Group and
// MinimizeBox, or TabStop and MaximizeBox, so they set the same bits. Entries with value 0 add
// nothing.
constexpr Keyword kStyles[] = {
    {"Border", 0x00800000},       {"Caption", 0x00C00000},     {"Child", 0x40000000},
    {"ChildWindow", 0x40000000},  {"ClipChildren", 0x02000000}, {"Disabled", 0x08000000},
    {"DlgFrame", 0x00400000},     {"Group", 0x00020000},       {"Iconic", 0x20000000},
    {"Maximize", 0x01000000},     {"Minimize", 0x20000000},    {"MaximizeBox", 0x00010000},
    {"MinimizeBox", 0x00020000},  {"OverlappedWindow", 0x00CF0000}, {"Popup", 0x80000000},
    {"PopupWindow", 0x80880000},  {"SizeBox", 0x00040000},     {"SysMenu", 0x00080000},
    {"TabStop", 0x00010000},      {"ThickFrame", 0x00040000},  {"Tiled", 0x00000000},
    {"TiledWindow", 0x00CF0000},  {"VScroll", 0x00200000},     {"BitmapWindow", 0x00000100},
    {"Standard", 0x50000000},     {"Overlapped", 0x00000000},
};

// These names carry the Ex_ prefix, so none of them matches a kStyles name and the two words stay
// apart.
constexpr Keyword kExStyles[] = {
    {"Ex_AcceptFiles", 0x00000010},   {"Ex_AppWindow", 0x00040000},
    {"Ex_ClientEdge", 0x00000200},    {"Ex_ContextHelp", 0x00000400},
    {"Ex_ControlParent", 0x00010000}, {"Ex_DlgModalFrame", 0x00000001},
    {"Ex_Left", 0x00000000},          {"Ex_LeftScrollBar", 0x00004000},
    {"Ex_LtrReading", 0x00000000},    {"Ex_MdiChild", 0x00000040},
    {"Ex_NoParentNotify", 0x00000004}, {"Ex_OverlappedWindow", 0x00000300},
    {"Ex_PaletteWindow", 0x00000188}, {"Ex_Right", 0x00001000},
    {"Ex_RightScrollBar", 0x00000000}, {"Ex_RtlReading", 0x00002000},
    {"Ex_StaticEdge", 0x00020000},    {"Ex_ToolWindow", 0x00000080},
    {"Ex_TopMost", 0x00000008},       {"Ex_Transparent", 0x00000020},
    {"Ex_WindowEdge", 0x00000100},
};

// These are the framework's own flags, taken from the VEK_ constants rather than written as
// numbers.
constexpr Keyword kFlags[] = {
    {"LockToRight", VEK_LOCKTORIGHT}, {"LockToBottom", VEK_LOCKTOBOTTOM}, {"NoSize", VEK_NOSIZE},
    {"2State", VEK_2STATE},           {"SysTray", VEK_SYSTRAY},           {"Docking", VEK_DOCKING},
    {"AutoSizeY", VEK_AUTOSIZEY},     {"AutoSizeX2", VEK_AUTOSIZEX2},     {"AutoSizeY2", VEK_AUTOSIZEY2},
    {"Center", VEK_CENTER},           {"VCenter", VEK_VCENTER},           {"AutoSizeX", VEK_AUTOSIZEX},
};

// The menu-alignment names are written exactly like their constants.
constexpr Keyword kMenuFlags[] = {
    {"MENU_XCENTER", MENU_XCENTER}, {"MENU_YCENTER", MENU_YCENTER}, {"MENU_LEFT", MENU_LEFT},
    {"MENU_RIGHT", MENU_RIGHT},     {"MENU_TOP", MENU_TOP},         {"MENU_BOTTOM", MENU_BOTTOM},
};

template <size_t N>
void orKeyword(const Keyword (&table)[N], const char* key, LPDWORD word) {
    // A NULL word skips the whole table, so callers pass NULL for the words they do not want.
    if (!word) return;
    // Every entry whose name matches adds its bits, not just the first; matching goes through
    // sameText and never matches a NULL key.
    for (const Keyword& keyword : table)
        if (vekgui::sameText(keyword.name, key)) *word |= keyword.value;
}

} // namespace

void vekGUIGetStyles(PVEK_SCRIPT pScript, int iLine, LPDWORD pdwStyle, LPDWORD pdwExStyle,
                     LPDWORD pdwFlags, LPDWORD pdwMenuFlags) {
    // A missing script or a line out of range leaves all four words untouched.
    if (!pScript || iLine < 0 || iLine >= pScript->count) return;
    PVEK_SCRIPT_LINE line = pScript->lines[iLine];
    // The bits are ORed onto what the caller passed in, so the words must be set beforehand. For
    // example, keys "Caption" and "Ex_TopMost" change only pdwStyle and pdwExStyle, and a key
    // found in no table changes nothing.
    for (int i = 0; i < line->keyCount; i++) {
        const char* key = line->keys[i];
        orKeyword(kStyles, key, pdwStyle);
        orKeyword(kExStyles, key, pdwExStyle);
        orKeyword(kFlags, key, pdwFlags);
        orKeyword(kMenuFlags, key, pdwMenuFlags);
    }
    // A tool window never shows on the task bar.
    if (pdwExStyle && (*pdwExStyle & WS_EX_TOOLWINDOW)) *pdwExStyle &= ~WS_EX_APPWINDOW;
}
