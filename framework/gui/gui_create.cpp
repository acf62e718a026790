// Creating a framework window from its section of a skin script (BeginWindowCreate ...
// EndWindowCreate), with what a template section of "templates.vek" adds, or re-skinning a live
// window from a new section.
#include "gui_internal.h"

#include "vekutil.h"

#include <stdlib.h>
#include <string.h>

namespace {

constexpr char kDefaultTheme[] = "Default";
constexpr char kTemplates[] = "templates.vek";

// A section found in a script: the script (owned here) and the index of its opening line.
struct Section {
    PVEK_SCRIPT script = NULL;
    int line = -1;
    ~Section() { vekScriptFree(script); }
};

// Finds the section in the current theme's copy of the script, else in the default theme's.
bool findSection(LPCSTR file, LPCSTR command, LPCSTR name, Section& section) {
    section.script = vekScriptParse(file);
    section.line = vekScriptFindCommand(section.script, command, "name", name);
    if (section.line >= 0) return true;
    vekScriptFree(section.script);
    char theme[512];
    strncpy(theme, vekGUIWD(NULL, TRUE), sizeof theme - 1);
    theme[sizeof theme - 1] = 0;
    vekGUIWD(kDefaultTheme, TRUE);
    section.script = vekScriptParse(file);
    vekGUIWD(theme, TRUE);
    section.line = vekScriptFindCommand(section.script, command, "name", name);
    return section.line >= 0;
}

// The keys of a window (or template) statement; null where the statement leaves a key unset.
struct WindowKeys {
    const char* className = NULL;
    const char* title = NULL;
    const char* x1 = NULL;
    const char* y1 = NULL;
    const char* width = NULL;
    const char* height = NULL;
    const char* background = NULL;
    const char* xMid = NULL;
    const char* yMid = NULL;
    const char* xTile = NULL;
    const char* yTile = NULL;
    const char* activate = NULL;
    const char* focus = NULL;
    const char* escape = NULL;
    const char* minW = NULL;
    const char* minH = NULL;
    const char* list = NULL;
    const char* icon = NULL;
};

const char* keyOf(PVEK_SCRIPT script, int line, const char* key) {
    return vekScriptGet(script, key, line, NULL);
}

// A minimum size of 0 counts as unset, so a template can give it.
const char* minimum(PVEK_SCRIPT script, int line, const char* key) {
    const char* value = keyOf(script, line, key);
    return value && atoi(value) != 0 ? value : NULL;
}

// Fills only slots still null, so the statement read first wins. vekGUICreate reads the window
// section before the template: width 300 in the window and 200 in the template gives 300.
void readKeys(PVEK_SCRIPT s, int l, WindowKeys& k) {
    struct Field {
        const char** slot;
        const char* key;
    } fields[] = {{&k.className, "class"}, {&k.title, "title"},   {&k.x1, "x1"},
                  {&k.y1, "y1"},           {&k.width, "width"},   {&k.height, "height"},
                  {&k.background, "background"}, {&k.xMid, "xMid"}, {&k.yMid, "yMid"},
                  {&k.xTile, "xTile"},     {&k.yTile, "yTile"},   {&k.activate, "Activate"},
                  {&k.focus, "Focus"},     {&k.escape, "Escape"}, {&k.list, "List"},
                  {&k.icon, "Icon"}};
    for (Field& field : fields)
        if (!*field.slot) *field.slot = keyOf(s, l, field.key);
    if (!k.minW) k.minW = minimum(s, l, "MinW");
    if (!k.minH) k.minH = minimum(s, l, "MinH");
}

// Uses atoi, so text that is not a number counts as 0, not as the fallback.
int number(const char* text, int fallback) {
    return text ? atoi(text) : fallback;
}

// What the window is made of, with the defaults applied.
struct Plan {
    const char* name;
    const char* className;
    const char* title;
    int x, y, width, height;
    int xMid, yMid, xTile, yTile;
    int minW, minH;
    int icon;
    const char* list;
    DWORD style = 0, exStyle = 0, flags = 0;
};

// Class and title default to the section name, size to 100 x 100, tiling to 1 and the icon list to
// "Main". The middle defaults to half the size: width 300 with no xMid gives xMid 150.
Plan makePlan(LPCSTR name, const WindowKeys& k) {
    Plan p;
    p.name = name;
    p.className = k.className ? k.className : name;
    p.title = k.title ? k.title : name;
    p.x = number(k.x1, 0);
    p.y = number(k.y1, 0);
    p.width = number(k.width, 100);
    p.height = number(k.height, 100);
    p.xMid = number(k.xMid, p.width / 2);
    p.yMid = number(k.yMid, p.height / 2);
    p.xTile = number(k.xTile, 1);
    p.yTile = number(k.yTile, 1);
    p.minW = number(k.minW, 0);
    p.minH = number(k.minH, 0);
    p.icon = number(k.icon, 0);
    p.list = k.list ? k.list : "Main";
    return p;
}

// The class is unregistered first so it can be registered again with this proc. While windows of
// the class still exist, Windows refuses to unregister it, RegisterClass then fails and the old
// class stays; vekGUICreate ignores the result.
bool registerClass(const Plan& plan, WNDPROC proc, HINSTANCE instance) {
    UnregisterClass(plan.className, instance);
    WNDCLASS wc = {};
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.hIcon = plan.icon > 0 ? vekThemeGetIcon(plan.list, plan.icon) : NULL;
    wc.lpszClassName = plan.className;
    return RegisterClass(&wc) != 0;
}

// A new bitmap window: created as a popup, shaped by its background bitmap.
bool createBitmapWindow(PVEK_WINDOW window, Plan& plan, const char* background,
                        HINSTANCE instance, HWND parent) {
    RECT stored;
    if (vekGUILoadRect(plan.className, &stored)) {
        plan.x = stored.left;
        plan.y = stored.top;
        plan.width = stored.right - stored.left;
        plan.height = stored.bottom - stored.top;
    }
    window->hWnd = CreateWindowEx(plan.exStyle, plan.className, plan.title, plan.style | WS_POPUP,
                                  plan.x, plan.y, plan.width, plan.height, parent, NULL, instance,
                                  NULL);
    if (!window->hWnd) {
        vekError("Could not create Bitmap Window: %s (%s)", plan.name, plan.className);
        return false;
    }
    HBITMAP bitmap = background ? vekgui::loadThemeBitmap(background) : NULL;
    if (!bitmap) {
        vekError("Could not load Bitmap: %s", background ? background : "");
        return false;
    }
    BITMAP info;
    GetObject(bitmap, sizeof info, &info);
    if (plan.minW == 0) plan.minW = info.bmWidth;
    if (plan.minH == 0) plan.minH = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    window->pSkin = vekgui::skinCreate(bitmap, plan.xMid, plan.yMid, plan.xTile, plan.yTile);
    if (!window->pSkin) {
        DeleteObject(bitmap);
        vekError("Error Saving Region. Window: %s", plan.name);
        return false;
    }
    // SetWindowRgn takes ownership of the region it is given, so it gets a copy and the skin keeps
    // hShape.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(shape, window->pSkin->hShape, NULL, RGN_COPY);
    SetWindowRgn(window->hWnd, shape, FALSE);
    return true;
}

// Unlike bitmap windows, it has no parent, no stored rectangle and no minimum size from a bitmap.
bool createOrdinaryWindow(PVEK_WINDOW window, const Plan& plan, HINSTANCE instance) {
    window->hWnd = CreateWindowEx(plan.exStyle, plan.className, plan.title, plan.style, plan.x,
                                  plan.y, plan.width, plan.height, NULL, NULL, instance, NULL);
    if (!window->hWnd) vekError("Could not create Window: %s", plan.name);
    return window->hWnd != NULL;
}

// Drops the Activate and Escape texts, the controls and the object list, then points both the
// class and this window at proc. A stored rectangle is applied only to skinned windows.
void reskin(PVEK_WINDOW window, Plan& plan, WNDPROC proc) {
    vekFree(window->szActivate);
    vekFree(window->szEscape);
    window->szActivate = window->szEscape = NULL;
    vekgui::destroyControls(window);
    vekListClose(window->pObjects);
    window->pObjects = vekgui::newObjectList();
    SetClassLongPtr(window->hWnd, GCLP_WNDPROC, (LONG_PTR)proc);
    SetWindowLongPtr(window->hWnd, GWLP_WNDPROC, (LONG_PTR)proc);
    RECT stored;
    if (window->pSkin && vekGUILoadRect(plan.className, &stored)) {
        plan.x = stored.left;
        plan.y = stored.top;
        plan.width = stored.right - stored.left;
        plan.height = stored.bottom - stored.top;
    }
}

// The window is asked through WM_VEKNOTIFY and gets writable copies of the list name and tip. A
// new window always gets vekGUITraySet with 0; a re-skinned one gets it with 1 only when the
// window answers nonzero.
void addTrayIcon(PVEK_WINDOW window, const Plan& plan, bool reskinning) {
    char list[256];
    char tip[] = "VEK2";
    strncpy(list, plan.list, sizeof list - 1);
    list[sizeof list - 1] = 0;
    VEK_TRAY tray = {window->hWnd, VEK_TRAY_ID, plan.icon, list, tip};
    LRESULT answer = SendMessage(window->hWnd, WM_VEKNOTIFY, (WPARAM)&tray, 0);
    if (!reskinning) vekGUITraySet(&tray, 0);
    else if (answer) vekGUITraySet(&tray, 1);
}

// Throws away a record whose window could not be made.
PVEK_WINDOW abandon(PVEK_WINDOW window, bool created) {
    if (created) return NULL; // the caller's live window keeps its record
    HWND hWnd = window->hWnd;
    window->hWnd = NULL;
    if (hWnd) DestroyWindow(hWnd);
    vekGUIFree(window);
    return NULL;
}

} // namespace

// Order matters. The old position is saved, and the window's keys are read before the template's.
// Controls are created before focus, position and the WM_VEKINIT question. The window is checked
// again after each step that can close it.
PVEK_WINDOW vekGUICreate(LPCSTR szScript, LPCSTR szName, WNDPROC pfnProc, HINSTANCE hInstance,
                         PVEK_WINDOW pExisting, HWND hParent, int nShow) {
    PVEK_LIST registry = vekgui::windows();
    if (!registry || !szScript || !szName || !pfnProc) return NULL;
    if (pExisting) vekGUISavePos(pExisting->hWnd);

    Section section;
    if (!findSection(szScript, "BeginWindowCreate", szName, section)) {
        vekInfo("Could not find Window:%s in Script:%s", szName, szScript);
        return NULL;
    }
    WindowKeys keys;
    readKeys(section.script, section.line, keys);
    const char* templateName = keyOf(section.script, section.line, "Template");
    Section templ;
    if (templateName) {
        if (!findSection(kTemplates, "BeginWindowTemplate", templateName, templ)) {
            vekInfo("Template: %s not found", templateName);
            return NULL;
        }
        readKeys(templ.script, templ.line, keys);
    }
    Plan plan = makePlan(szName, keys);
    vekGUIGetStyles(section.script, section.line, &plan.style, &plan.exStyle, &plan.flags, NULL);
    if (templateName)
        vekGUIGetStyles(templ.script, templ.line, &plan.style, &plan.exStyle, &plan.flags, NULL);

    PVEK_WINDOW window = pExisting;
    if (window) {
        reskin(window, plan, pfnProc);
    } else {
        window = (PVEK_WINDOW)vekListAlloc(registry, sizeof(VEK_WINDOW));
        if (!window) return NULL;
        window->pObjects = vekgui::newObjectList();
        registerClass(plan, pfnProc, hInstance);
        bool made = (plan.style & VEK_BITMAPWINDOW)
                        ? createBitmapWindow(window, plan, keys.background, hInstance, hParent)
                        : createOrdinaryWindow(window, plan, hInstance);
        if (!made) return abandon(window, false);
    }
    window->dwFlags = plan.flags;
    window->iMinW = plan.minW;
    window->iMinH = plan.minH;
    HWND hWnd = window->hWnd;

    int nextID = 0;
    // Template controls come first, starting at the line after its opening. Their next ID carries
    // on into the section's controls: if the template's controls end by returning 4, the section's
    // start at 4.
    if (templateName) nextID = vekgui::createControls(window, templ.script, templ.line + 1,
                                                      "EndWindowTemplate", nextID);
    if (!IsWindow(hWnd)) return NULL; // a control closed it (the Ad rule)
    nextID = vekgui::createControls(window, section.script, section.line + 1, "EndWindowCreate",
                                    nextID);
    // Kept for vekGUIAddControl, which adds later controls from this ID.
    window->nNextID = nextID;
    window->szActivate = keys.activate ? vekStrDup(keys.activate) : NULL;
    window->szEscape = keys.escape ? vekStrDup(keys.escape) : NULL;

    if (window->dwFlags & VEK_SYSTRAY) addTrayIcon(window, plan, pExisting != NULL);
    // The palette is loaded once, by the first window created without one.
    if (!vekGUIGetPalette()) vekGUILoadMainPal("palette.pal");
    vekGUIRealize(hWnd);

    HWND focus = keys.focus ? vekObjGetWnd(hWnd, keys.focus) : NULL;
    if (focus) SetFocus(focus);
    vekGUIPos(hWnd, plan.x, plan.y, plan.width, plan.height, TRUE);
    RECT client;
    GetClientRect(hWnd, &client);
    // WM_SIZE is sent with the final client size so the window lays out its contents before it is
    // shown.
    SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    vekGUILoadPos(hWnd, NULL);
    ReleaseCapture();
    // A nonzero answer to WM_VEKINIT, which receives nShow, means the window shows itself;
    // otherwise it is shown normally here.
    if (SendMessage(hWnd, WM_VEKINIT, (WPARAM)nShow, 0) == 0) ShowWindow(hWnd, SW_SHOWNORMAL);
    SetForegroundWindow(hWnd);
    SetActiveWindow(hWnd);
    // The window may have closed itself while it was told.
    return vekGUIGetWindow(hWnd);
}
