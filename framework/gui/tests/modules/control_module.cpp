// A control module for tests and the skin viewer, loaded by name like any other: TestBox paints a
// coloured box with an optional theme icon and a caption; TestEdit is a single- or multi-line
// edit field. Everything the framework asks of them is written to a log that tests read through
// TestCtrl_Take.
#include <vekapi.h>

#include <ctype.h>
#include <mutex>
#include <stdio.h>
#include <string>

namespace {

std::mutex gLogLock;
std::string gLog;

void note(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> hold(gLogLock);
    gLog += line;
    gLog += "\n";
}

struct Box {
    COLORREF colour;
    COLORREF textColour;
    int icon;
    char text[256];
    char font[64];
};

// Script keys are matched without regard to case.
bool sameKey(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (tolower((unsigned char)*a) != tolower((unsigned char)*b)) return false;
    return *a == *b;
}

PVEK_OBJECT objectOf(HWND hWnd) {
    return vekObjGetByID(GetWindowLong(hWnd, GWL_ID), GetParent(hWnd));
}

void paint(HWND hWnd, const Box* box) {
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(hWnd, &ps);
    if (!hdc) return;
    RECT rect;
    GetClientRect(hWnd, &rect);
    HBRUSH brush = CreateSolidBrush(box->colour);
    FillRect(hdc, &rect, brush);
    DeleteObject(brush);
    rect.left += 4;
    if (box->icon > 0) {
        HICON icon = vekThemeGetIcon(NULL, box->icon);
        if (icon) DrawIconEx(hdc, rect.left, (rect.bottom - 16) / 2, icon, 16, 16, 0, NULL, DI_NORMAL);
        rect.left += 20;
    }
    char caption[256];
    GetWindowText(hWnd, caption, sizeof caption);
    PVEK_FONT font = vekThemeGetFont(box->font);
    if (font) {
        vekFontSetColor(font, box->textColour);
        vekFontDraw(font, hdc, &rect, box->text[0] ? box->text : caption, DT_VCENTER | DT_SINGLELINE);
    } else {
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, box->textColour);
        DrawText(hdc, box->text[0] ? box->text : caption, -1, &rect, DT_VCENTER | DT_SINGLELINE);
    }
    EndPaint(hWnd, &ps);
}

LRESULT CALLBACK boxProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PVEK_OBJECT object = objectOf(hWnd);
    Box* box = object ? (Box*)object->pData : NULL;
    switch (msg) {
    case WM_PAINT:
        if (!box) break;
        paint(hWnd, box);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        // The object may be gone once the window has answered: its name is kept here.
        char name[64];
        snprintf(name, sizeof name, "%s", object && object->ObjName ? object->ObjName : "?");
        int id = GetWindowLong(hWnd, GWL_ID);
        LRESULT answer = SendMessage(GetParent(hWnd), WM_VEKCOMMAND, MAKEWPARAM(id, 0), msg);
        note("command %s %s", name, answer == VEK_GONE ? "gone" : "kept");
        return 0;
    }
    case WM_VEKACTIVATE: {
        PVEK_OBJECT from = wParam == 13 ? NULL : (PVEK_OBJECT)wParam;
        note("activate %s by %s", object ? object->ObjName : "?",
             wParam == 13 ? "keyboard" : (from && from->ObjName ? from->ObjName : "?"));
        return 0;
    }
    case WM_DESTROY:
        // The box is freed through the window, which still has it when its object was removed
        // first (vekObjDel destroying the control).
        delete (Box*)GetWindowLongPtr(hWnd, GWLP_USERDATA);
        SetWindowLongPtr(hWnd, GWLP_USERDATA, 0);
        if (object) {
            note("destroy %s", object->ObjName ? object->ObjName : "?");
            object->pData = NULL;
            vekObjDel(object, GetParent(hWnd), FALSE);
        }
        break;
    }
    return DefWindowProc(hWnd, msg, wParam, lParam);
}

Box* readBox(PVEK_SCRIPT script, int line) {
    Box* box = new Box();
    box->colour = vekScriptGetColor(script, "Color", line, "Def_BoxColor", 0xC0C0C0);
    box->textColour = vekScriptGetColor(script, "TextColor", line, NULL, 0);
    box->icon = vekScriptGetInt(script, "Image", line, NULL, 0);
    LPCSTR caption = vekScriptGet(script, "Text", line, NULL);
    snprintf(box->text, sizeof box->text, "%s", caption ? caption : "");
    LPCSTR font = vekScriptGet(script, "Font", line, "Def_BoxFont");
    snprintf(box->font, sizeof box->font, "%s", font ? font : "");
    return box;
}

int create(HWND parent, PVEK_SCRIPT script, int line, int id, LPCSTR className, DWORD style) {
    VEK_OBJECT object = {};
    if (!vekObjCreate(parent, className, className[0] == 'E' ? NULL : boxProc, 0, style, &object,
                      script, line, id)) {
        note("failed %s", object.ObjName ? object.ObjName : "?");
        vekFree(object.ObjName);
        vekFree(object.szActivate);
        vekFree(object.szAlignX);
        vekFree(object.szAlignY);
        return id;
    }
    object.pData = className[0] == 'E' ? NULL : readBox(script, line);
    PVEK_OBJECT kept = vekObjAdd(&object, parent);
    SetWindowLongPtr(kept->hWnd, GWLP_USERDATA, (LONG_PTR)kept->pData);
    note("create %s id %d", kept->ObjName ? kept->ObjName : "?", id);
    ShowWindow(kept->hWnd, SW_SHOW);
    return id;
}

} // namespace

extern "C" {

DECLSPEC_EXPORT int CreateTestBox(HWND hParent, PVEK_SCRIPT pScript, int iLine, int nID,
                                  PVEK_WINDOW pWindow) {
    return create(hParent, pScript, iLine, nID, "VEKTestBox", WS_VISIBLE);
}

DECLSPEC_EXPORT int CreateTestEdit(HWND hParent, PVEK_SCRIPT pScript, int iLine, int nID,
                                   PVEK_WINDOW pWindow) {
    // MultiLine asks for an edit field that keeps Enter for itself.
    DWORD style = WS_VISIBLE;
    PVEK_SCRIPT_LINE line = pScript->lines[iLine];
    for (int i = 0; i < line->keyCount; i++)
        if (sameKey(line->keys[i], "MultiLine")) style |= ES_MULTILINE | ES_WANTRETURN;
    return create(hParent, pScript, iLine, nID, "EDIT", style);
}

// The log since the last call, one line per event; the log is then cleared.
DECLSPEC_EXPORT int TestCtrl_Take(char* buffer, int size) {
    std::lock_guard<std::mutex> hold(gLogLock);
    int length = snprintf(buffer, (size_t)size, "%s", gLog.c_str());
    gLog.clear();
    return length;
}

} // extern "C"
