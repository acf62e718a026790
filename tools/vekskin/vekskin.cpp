// vekskin: opens one window of a theme exactly as the suite builds it (script, template, skin,
// objects from the theme's control modules, fonts and plug-ins), so theme authors can see their
// work without the client.
//
//   vekskin [--png FILE] [--size WIDTHxHEIGHT] [--defines] THEME_FOLDER [SCRIPT WINDOW]
//
// THEME_FOLDER is a theme's own folder (".../Themes/<name>"); the folder two levels up is the
// program folder the framework works from. --png saves the window as a picture and exits instead
// of showing it; --size resizes it first (a skinned window stretches); --defines lists the
// theme's defines as a table.
#include "vekapi.h"
#include "vektest.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

struct Options {
    const char* png = NULL;
    int width = 0;
    int height = 0;
    bool defines = false;
    const char* folder = NULL;
    const char* script = NULL;
    const char* window = NULL;
};

int usage() {
    fprintf(stderr, "usage: vekskin [--png FILE] [--size WIDTHxHEIGHT] [--defines] THEME_FOLDER "
                    "[SCRIPT WINDOW]\n");
    return 2;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (strcmp(a, "--png") == 0 && i + 1 < argc) o.png = argv[++i];
        else if (strcmp(a, "--size") == 0 && i + 1 < argc) {
            if (sscanf(argv[++i], "%dx%d", &o.width, &o.height) != 2 || o.width <= 0 ||
                o.height <= 0)
                return false;
        } else if (strcmp(a, "--defines") == 0) o.defines = true;
        else if (a[0] == '-' && a[1] == '-') return false;
        else if (!o.folder) o.folder = a;
        else if (!o.script) o.script = a;
        else if (!o.window) o.window = a;
        else return false;
    }
    return o.folder && (o.script != NULL) == (o.window != NULL) && (o.script || o.defines);
}

// Splits ".../Themes/<name>" into the program folder and the theme name; false when the folder
// is not inside a Themes folder.
bool splitThemeFolder(const char* folder, char* base, char* theme) {
    char path[MAX_PATH];
    if (snprintf(path, sizeof path, "%s", folder) >= (int)sizeof path) return false;
    for (char* c = path; *c; c++)
        if (*c == '\\') *c = '/';
    size_t length = strlen(path);
    while (length > 1 && path[length - 1] == '/') path[--length] = 0;
    char* slash = strrchr(path, '/');
    if (!slash) return false;
    snprintf(theme, MAX_PATH, "%s", slash + 1);
    *slash = 0;
    char* up = strrchr(path, '/');
    const char* last = up ? up + 1 : path;
    char lower[16];
    snprintf(lower, sizeof lower, "%s", last);
    for (char* c = lower; *c; c++) *c = (char)tolower((unsigned char)*c);
    if (strcmp(lower, "themes") != 0 || !*theme) return false;
    if (!up) strcpy(base, ".");
    else if (up == path) strcpy(base, "/");
    else {
        *up = 0;
        snprintf(base, MAX_PATH, "%s", path);
    }
    return true;
}

// A colour as theme scripts write it: RRGGBB.
unsigned long rgb(COLORREF colour) {
    return ((unsigned long)GetRValue(colour) << 16) | ((unsigned long)GetGValue(colour) << 8) |
           GetBValue(colour);
}

void printDefines() {
    printf("%-6s %-24s %-12s %-5s %-8s %-8s %-8s %-16s %s\n", "ID", "Name", "Command", "Image",
           "Color", "Color2", "Color3", "Plug", "Text");
    for (int id = 0; id <= 0xFFFF; id++) {
        PTHEME_DEFINE d = vekThemeGetDefineByID((WORD)id);
        if (!d || d->wID != id) continue;
        printf("%-6u %-24s %-12s %-5d %06lX   %06lX   %06lX   %-16s %s\n", d->wID, d->szName,
               d->szCommand, d->iIcon, rgb(d->clr1), rgb(d->clr2), rgb(d->clr3),
               d->szPlug ? d->szPlug : "-", d->szText ? d->szText : "");
    }
}

LRESULT CALLBACK viewerProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_VEKDESTROY) PostQuitMessage(0);
    return vekDefWndProc(hWnd, msg, wParam, lParam);
}

void settle() {
    for (int i = 0; i < 20; i++) {
        vekIdle();
        Sleep(5);
    }
}

int show(const Options& o, const char* theme) {
    PVEK_WINDOW window = vekGUICreate(o.script, o.window, viewerProc, GetModuleHandle(NULL), NULL,
                                      NULL, SW_SHOW);
    if (!window) {
        fprintf(stderr, "vekskin: no window %s in %s of theme %s\n", o.window, o.script,
                theme);
        return 1;
    }
    HWND hWnd = window->hWnd;
    RECT rect;
    if (o.width) {
        GetWindowRect(hWnd, &rect);
        vekGUIPos(hWnd, rect.left, rect.top, o.width, o.height, TRUE);
    }
    if (!o.png) {
        MSG msg;
        while (GetMessage(&msg, NULL, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        return 0;
    }
    settle();
    GetWindowRect(hWnd, &rect);
    if (!VekTestSaveWindowImage(hWnd, o.png)) {
        fprintf(stderr, "vekskin: could not save %s\n", o.png);
        return 1;
    }
    printf("vekskin: saved window %s of theme %s (%ld x %ld) to %s\n", o.window, theme,
           (long)(rect.right - rect.left), (long)(rect.bottom - rect.top), o.png);
    vekGUIDestroy(hWnd, TRUE);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) return usage();
    char base[MAX_PATH], theme[MAX_PATH];
    if (!splitThemeFolder(o.folder, base, theme) || !SetCurrentDirectory(base)) {
        fprintf(stderr, "vekskin: %s is not a theme folder (.../Themes/<name>)\n", o.folder);
        return 1;
    }
    vekGUIWD(theme, FALSE);
    if (!vekScriptInit() || !vekFontInit() || !vekGUIInit()) {
        fprintf(stderr, "vekskin: the theme's control or module cache script can't be read\n");
        return 1;
    }
    int result = 0;
    if (o.defines) printDefines();
    if (o.script) result = show(o, theme);
    vekShutDown();
    vekGUICleanup();
    vekFontCleanup();
    vekScriptCleanup();
    return result;
}
