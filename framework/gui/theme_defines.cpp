// Theme defines: the named entries of the theme scripts ("Shared.vek", "defaults.vek",
// "games.vek", "defines.vek" and "settings.vek"), numbered from 1000 unless their script gives an
// identifier. Adding never replaces a name, so the first script and the current theme win.
#include "theme_internal.h"

#include "script_defaults.h"
#include "vekutil.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr char kDefaultTheme[] = "Default";
// Each of these scripts is read first from the current theme and then from "Default", while
// kSettings is read only once, from wherever the script lookup finds it.
const char* const kBothThemes[] = {"Shared.vek", "defaults.vek", "games.vek", "defines.vek"};
constexpr char kSettings[] = "settings.vek";

// Created by the first vekThemeLoad and closed by vekThemeFree; while it is null, every lookup and
// add returns null.
PVEK_LIST gDefines = NULL;
WORD gNextID = VEK_DEFINE_FIRSTID;

// The list's cleanup callback. A define whose plug-in bound an F4 entry gets NM_PLUG_DESTROY while
// its fields are still intact, before its strings are released.
void freeDefine(LPVOID record) {
    PTHEME_DEFINE define = (PTHEME_DEFINE)record;
    if (define->szPlug && define->pfnF4)
        define->pfnF4(NULL, NM_PLUG_DESTROY, (WPARAM)define, 0);
    vekFree(define->szName);
    vekFree(define->szCommand);
    vekFree(define->szText);
    vekFree(define->szPlug);
    vekFree(define->szSound);
    for (LPSTR& spare : define->szSpare) vekFree(spare);
}

int matchName(LPVOID record, LPARAM name) {
    return vekgui::sameText(((PTHEME_DEFINE)record)->szName, (LPCSTR)name);
}

int matchID(LPVOID record, LPARAM id) {
    return ((PTHEME_DEFINE)record)->wID == (WORD)id;
}

LPSTR copy(LPCSTR text) {
    return text ? vekStrDup(text) : NULL;
}

// Example: a Define without ID gets 1000, and one with ID=5 gets 5. gNextID still reaches 1002, so
// the next Define without ID gets 1002. The existed test runs before adding, so only a newly made
// Notify define takes `owner`; one added by an earlier script keeps its own.
void addDefine(PVEK_SCRIPT s, int i, PTHEME_DEFINE owner) {
    LPCSTR name = vekScriptGet(s, "Name", i, NULL);
    if (!name) return;
    int given = vekScriptGetInt(s, "ID", i, NULL, 0);
    WORD id = given ? (WORD)given : gNextID;
    gNextID++; // every named Define uses up one number, whether or not it is added
    bool existed = vekThemeGetDefine(name) != NULL;
    PTHEME_DEFINE define = vekThemeAddDefine(
        name, vekScriptGet(s, "Command", i, NULL), vekScriptGet(s, "Image", i, NULL),
        vekScriptGet(s, "Text", i, NULL), id, vekScriptGet(s, "Plug", i, NULL),
        vekScriptGetColor(s, "Color", i, NULL, 0), vekScriptGetColor(s, "Color2", i, NULL, 0),
        vekScriptGetColor(s, "Color3", i, NULL, 0), vekScriptGet(s, "Image2", i, NULL),
        vekScriptGet(s, "Image3", i, NULL));
    if (define && !existed && owner && vekgui::sameText(define->szCommand, "Notify"))
        define->pOwner = owner;
}

// A Font without Size reuses the previous Font's size from the same script, starting at 0. A line
// missing Name, Type or Face still passes its size on.
void addFont(PVEK_SCRIPT s, int i, int* lastSize) {
    LPCSTR name = vekScriptGet(s, "Name", i, NULL);
    LPCSTR type = vekScriptGet(s, "Type", i, NULL);
    LPCSTR face = vekScriptGet(s, "Face", i, NULL);
    int size = vekScriptGetInt(s, "Size", i, NULL, *lastSize);
    *lastSize = size;
    if (name && type && face) vekThemeAddFont(name, type, face, size, 0);
}

// The parsed script is released whether or not it opened.
void loadOne(LPCSTR file, PTHEME_DEFINE owner, bool warn) {
    PVEK_SCRIPT script = vekScriptParse(file);
    if (!vekgui::scriptOpened(script)) {
        if (warn) MessageBox(NULL, "Can't open Theme script file!", "Error", MB_OK);
    } else {
        vektheme::addStatements(script, owner);
    }
    vekScriptFree(script);
}

} // namespace

namespace vektheme {

// Statements are taken in file order, so a script's first Define of a name is the one kept.
// Commands other than Define and Font are ignored.
void addStatements(PVEK_SCRIPT script, PTHEME_DEFINE owner) {
    int lastSize = 0;
    for (int i = 0; i < script->count; i++) {
        LPCSTR command = script->lines[i]->command;
        if (vekgui::sameText(command, "Define")) addDefine(script, i, owner);
        else if (vekgui::sameText(command, "Font")) addFont(script, i, &lastSize);
    }
}

void loadScriptBothThemes(LPCSTR file, PTHEME_DEFINE owner, bool warn) {
    loadOne(file, owner, warn);
    // vekGUIWD returns its own buffer, which the switch to "Default" overwrites, so the name is
    // copied first. When the current theme already is "Default", the file is read twice, and
    // gNextID advances again for each named Define.
    char theme[512];
    strncpy(theme, vekGUIWD(NULL, TRUE), sizeof theme - 1);
    theme[sizeof theme - 1] = 0;
    vekGUIWD(kDefaultTheme, TRUE);
    loadOne(file, owner, warn);
    vekGUIWD(theme, TRUE);
}

} // namespace vektheme

// Calling this again reuses the existing list. The defaults hook is installed before any script is
// read, so scripts read later can fall back to the texts of defines already added.
BOOL vekThemeLoad(void) {
    if (!gDefines) {
        gDefines = vekListCreate();
        if (!gDefines) return FALSE;
        vekListSetCleanup(gDefines, freeDefine);
    }
    vektheme::fontsCreate();
    vektheme::iconsCreate();
    vekScriptSetDefaults(vekThemeGetDefault);
    for (LPCSTR file : kBothThemes) vektheme::loadScriptBothThemes(file, NULL, true);
    loadOne(kSettings, NULL, true);
    return TRUE;
}

// Closing the list runs freeDefine on each record. Resetting gNextID makes the next load number
// its defines from 1000 again.
void vekThemeFree(void) {
    vekScriptSetDefaults(NULL);
    gDefines = vekListClose(gDefines);
    gNextID = VEK_DEFINE_FIRSTID;
    vektheme::fontsFree();
    vektheme::iconsFree();
}

PTHEME_DEFINE vekThemeGetDefine(LPCSTR szName) {
    return gDefines && szName ? (PTHEME_DEFINE)vekListFind(gDefines, matchName, (LPARAM)szName)
                              : NULL;
}

// Given IDs can equal automatic ones; the first match in list order is returned.
PTHEME_DEFINE vekThemeGetDefineByID(WORD wID) {
    return gDefines ? (PTHEME_DEFINE)vekListFind(gDefines, matchID, (LPARAM)wID) : NULL;
}

LPSTR vekThemeGetDefault(LPCSTR szName) {
    PTHEME_DEFINE define = vekThemeGetDefine(szName);
    return define ? define->szText : NULL;
}

PTHEME_DEFINE vekThemeAddDefine(LPCSTR szName, LPCSTR szCommand, LPCSTR szImage, LPCSTR szText,
                                WORD wID, LPCSTR szPlug, COLORREF clr1, COLORREF clr2,
                                COLORREF clr3, LPCSTR szImage2, LPCSTR szImage3) {
    // A duplicate name returns the existing record untouched: the new arguments are ignored and no
    // plug-in is loaded.
    if (!gDefines || !szName) return NULL;
    PTHEME_DEFINE define = vekThemeGetDefine(szName);
    if (define) return define;
    define = (PTHEME_DEFINE)vekListAlloc(gDefines, sizeof(THEME_DEFINE));
    if (!define) return NULL;
    define->szName = vekStrDup(szName);
    define->szCommand = vekStrDup(szCommand ? szCommand : szName);
    define->szText = copy(szText);
    define->szPlug = copy(szPlug);
    // atoi takes the leading digits: "12a" gives 12, and text without digits gives 0.
    define->iIcon = szImage ? atoi(szImage) : 0;
    define->wID = wID;
    define->clr1 = clr1;
    define->clr2 = clr2;
    define->clr3 = clr3;
    define->iIcon2 = szImage2 ? atoi(szImage2) : 0;
    define->iIcon3 = szImage3 ? atoi(szImage3) : 0;
    // This runs last because the plug-in's script may add Notify defines that name this finished
    // record as their owner.
    if (define->szPlug) vektheme::loadPlugin(define);
    return define;
}
