// Theme directories: the program's base folder (the current directory when first needed), the
// theme in use, and the lookup of a theme file that falls back to the "Default" theme.
#include "vekscript.h"

#include "vekutil.h"

#include <mutex>
#include <stdio.h>
#include <string.h>

namespace {

constexpr size_t kNameMax = 512;
constexpr size_t kDirMax = MAX_PATH + kNameMax + 16; // base, "/Themes/", name, "/Region"
constexpr char kDefaultTheme[] = "Default";

// Recursive: reporting a bad theme shows a box, and the messages it runs may look up files.
std::recursive_mutex gLock;
char gBase[MAX_PATH];
bool gHaveBase = false;
char gTheme[kNameMax];
char gThemeDir[kDirMax];

void captureBase() {
    if (gHaveBase) return;
    DWORD length = GetCurrentDirectory(sizeof gBase, gBase);
    if (length == 0 || length >= sizeof gBase) strcpy(gBase, ".");
    gHaveBase = true;
}

// A theme name is one folder below Themes; anything that would lead elsewhere is not a theme.
bool plausibleName(LPCSTR name) {
    return *name && strcmp(name, ".") != 0 && strcmp(name, "..") != 0 && !strpbrk(name, "/\\");
}

// Makes sure the theme's Region folder (its cache of window shapes) exists, which also proves that
// the theme folder does.
bool prepareTheme(LPCSTR name, char* region, size_t regionSize) {
    snprintf(region, regionSize, "%s/Themes/%s/Region", gBase, name);
    if (!plausibleName(name)) return false;
    return CreateDirectory(region, NULL) || GetLastError() == ERROR_ALREADY_EXISTS;
}

void setTheme(LPCSTR name) {
    char region[kDirMax];
    char copy[kNameMax];
    snprintf(copy, sizeof copy, "%s", name); // the caller may hand back our own buffer
    strcpy(gTheme, copy);
    if (prepareTheme(gTheme, region, sizeof region)) return;
    vekError("Theme '%s' not valid. Changing to 'Default'\n\nCould not open Directory: %s", gTheme,
             region);
    strcpy(gTheme, kDefaultTheme);
    prepareTheme(gTheme, region, sizeof region);
}

// The path of file in theme, when it fits and the file can be opened for reading.
bool findIn(LPCSTR theme, LPCSTR file, char* out) {
    int length = snprintf(out, MAX_PATH, "%s/Themes/%s/%s", gBase, theme, file);
    if (length < 0 || length >= MAX_PATH) return false;
    HANDLE handle = CreateFile(out, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (handle == INVALID_HANDLE_VALUE) return false;
    CloseHandle(handle);
    return true;
}

} // namespace

LPSTR vekGUIWD(LPCSTR szTheme, BOOL bNameOnly) {
    std::lock_guard<std::recursive_mutex> hold(gLock);
    captureBase();
    if (szTheme) setTheme(szTheme);
    if (bNameOnly) return gTheme;
    snprintf(gThemeDir, sizeof gThemeDir, "%s/Themes/%s", gBase, gTheme);
    return gThemeDir;
}

BOOL vekGUIGetValidDir(LPSTR szFile) {
    if (!szFile) return FALSE;
    std::lock_guard<std::recursive_mutex> hold(gLock);
    captureBase();
    char path[MAX_PATH];
    // Without a theme chosen yet only the default theme can hold the file.
    if ((gTheme[0] && findIn(gTheme, szFile, path)) || findIn(kDefaultTheme, szFile, path)) {
        strcpy(szFile, path);
        return TRUE;
    }
    return FALSE;
}
