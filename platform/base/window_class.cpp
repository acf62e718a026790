// Registered window classes, found by name or atom.
#include "window_class.h"

#include "atom_table.h"
#include "last_error.h"
#include "wait.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_record.h"
#include "text_out.h"

#include <cstring>
#include <strings.h>

namespace platform {
namespace {

// Extra bytes beyond this are a caller's mistake, not a need of the suite.
constexpr int kMaxExtraBytes = 40000;

// Classes in registration order, allocated once and never freed. The callers in this file hold the
// kernel lock, and lookups return the first match.
std::vector<std::shared_ptr<WindowClass>>& classes() {
    static auto* list = new std::vector<std::shared_ptr<WindowClass>>;
    return *list;
}

// An integer atom matches by its low word. A string matches regardless of case, so "Edit" finds a
// class registered as "EDIT".
bool sameName(const WindowClass& wc, LPCSTR nameOrAtom) {
    if (IS_INTRESOURCE(nameOrAtom)) return wc.atom == LOWORD(reinterpret_cast<ULONG_PTR>(nameOrAtom));
    return strcasecmp(wc.name.c_str(), nameOrAtom) == 0;
}

bool isGlobal(const WindowClass& wc) { return (wc.style & CS_GLOBALCLASS) != 0; }

// The class registered under this name for exactly this module (or as global).
std::shared_ptr<WindowClass> findExact(LPCSTR nameOrAtom, HINSTANCE instance) {
    for (auto& wc : classes()) {
        // A global class matches whatever module asks; any other class matches only its own
        // module.
        if (sameName(*wc, nameOrAtom) && (isGlobal(*wc) || wc->instance == instance)) return wc;
    }
    return nullptr;
}

ATOM registerClass(const WNDCLASSEX& wc) {
    // Only string names can be registered, and each extra-byte count must lie within 0 to
    // kMaxExtraBytes.
    if (!wc.lpszClassName || !wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0 ||
        wc.cbClsExtra > kMaxExtraBytes || wc.cbWndExtra > kMaxExtraBytes ||
        IS_INTRESOURCE(wc.lpszClassName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto lock = lockKernel();
    // The same name under the same module, or a global class of that name, is a duplicate. The
    // same name under another module is a separate class.
    if (findExact(wc.lpszClassName, wc.hInstance)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto record = std::make_shared<WindowClass>();
    // The atom is taken before the record joins the list, so a failed atom leaves nothing
    // registered.
    record->atom = atomAdd(wc.lpszClassName);
    if (!record->atom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    record->name = wc.lpszClassName;
    record->style = wc.style;
    record->proc = wc.lpfnWndProc;
    record->instance = wc.hInstance;
    record->icon = wc.hIcon;
    record->smallIcon = wc.hIconSm;
    record->cursor = wc.hCursor;
    record->background = wc.hbrBackground;
    // A string menu name is copied into the record, and menuName points at that copy, so the
    // caller's buffer may go away. An integer resource id is kept as the pointer value it is.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        record->menuNameText = wc.lpszMenuName;
        record->menuName = record->menuNameText.c_str();
    } else {
        record->menuName = wc.lpszMenuName;
    }
    record->wndExtra = wc.cbWndExtra;
    // Class extra bytes start zeroed. Their count is the vector's size, which GCL_CBCLSEXTRA
    // reports.
    record->extra.assign(wc.cbClsExtra, 0);
    classes().push_back(record);
    return record->atom;
}

void fillClassInfo(const WindowClass& wc, WNDCLASSEX* out) {
    out->style = wc.style;
    out->lpfnWndProc = wc.proc;
    out->cbClsExtra = static_cast<int>(wc.extra.size());
    out->cbWndExtra = wc.wndExtra;
    out->hInstance = wc.instance;
    out->hIcon = wc.icon;
    out->hIconSm = wc.smallIcon;
    out->hCursor = wc.cursor;
    out->hbrBackground = wc.background;
    out->lpszMenuName = wc.menuName;
    // Points into the record's own name, not a copy.
    out->lpszClassName = wc.name.c_str();
}

std::shared_ptr<WindowClass> classOfWindow(HWND hwnd) {
    auto window = findWindow(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return window->windowClass;
}

// Reads or replaces one value of a class; returns false for an unknown index.
bool classValue(WindowClass& wc, int index, bool write, LONG_PTR* value, size_t size) {
    // Named fields go through exchangeValue with the same write flag and value slot.
    auto swap = [&](auto& field) { return exchangeValue(field, write, value); };
    switch (index) {
    case GCLP_HBRBACKGROUND: return swap(wc.background);
    case GCLP_HCURSOR: return swap(wc.cursor);
    case GCLP_HICON: return swap(wc.icon);
    case GCLP_HICONSM: return swap(wc.smallIcon);
    case GCLP_HMODULE: return swap(wc.instance);
    case GCLP_WNDPROC: return swap(wc.proc);
    case GCL_STYLE: return swap(wc.style);
    case GCL_CBWNDEXTRA: return swap(wc.wndExtra);
    case GCLP_MENUNAME:
        if (write) return false; // menus are the UI half's; nothing here reads the name back
        *value = (LONG_PTR)wc.menuName;
        return true;
    // The atom and the extra-byte count are read-only. Refusing a write makes accessClass report
    // ERROR_INVALID_INDEX.
    case GCW_ATOM:
        if (write) return false;
        *value = wc.atom;
        return true;
    case GCL_CBCLSEXTRA:
        if (write) return false;
        *value = static_cast<LONG_PTR>(wc.extra.size());
        return true;
    default: break;
    }
    // Any other index is a byte offset into the class extra bytes and must leave room for size
    // bytes. With 8 extra bytes, a 4-byte access at 4 passes and at 5 fails. Negative unnamed
    // indexes fail.
    if (index < 0 || static_cast<size_t>(index) + size > wc.extra.size()) return false;
    LONG_PTR old = 0;
    memcpy(&old, wc.extra.data() + index, size);
    // A 32-bit read goes through LONG, so the upper bits of the result follow the sign of the
    // stored value.
    if (size == sizeof(LONG)) old = static_cast<LONG>(old);
    if (write) memcpy(wc.extra.data() + index, value, size);
    *value = old;
    return true;
}

ULONG_PTR accessClass(HWND hwnd, int index, bool write, LONG_PTR value, size_t size) {
    auto lock = lockKernel();
    auto wc = classOfWindow(hwnd);
    if (!wc) return 0;
    // 0 comes back both for failures and for a stored 0.
    if (!classValue(*wc, index, write, &value, size)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return static_cast<ULONG_PTR>(value);
}

} // namespace

std::shared_ptr<WindowClass> findWindowClass(LPCSTR nameOrAtom, HINSTANCE instance) {
    if (!nameOrAtom) return nullptr;
    // An exact match wins. Otherwise a NULL module matches a class of any module, and a class
    // registered with a NULL module matches any module. Example: a class of module A is found for
    // NULL but not for module B.
    if (auto wc = findExact(nameOrAtom, instance)) return wc;
    // A module handle of NULL means "whichever module registered it", as for the executable.
    for (auto& wc : classes()) {
        if (sameName(*wc, nameOrAtom) && (!instance || !wc->instance)) return wc;
    }
    return nullptr;
}

} // namespace platform

using namespace platform;

ATOM WINAPI RegisterClass(const WNDCLASS* wc) {
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Value-initialised, so the small icon, which WNDCLASS lacks, stays null.
    WNDCLASSEX ex{};
    ex.cbSize = sizeof ex;
    ex.style = wc->style;
    ex.lpfnWndProc = wc->lpfnWndProc;
    ex.cbClsExtra = wc->cbClsExtra;
    ex.cbWndExtra = wc->cbWndExtra;
    ex.hInstance = wc->hInstance;
    ex.hIcon = wc->hIcon;
    ex.hCursor = wc->hCursor;
    ex.hbrBackground = wc->hbrBackground;
    ex.lpszMenuName = wc->lpszMenuName;
    ex.lpszClassName = wc->lpszClassName;
    return registerClass(ex);
}

ATOM WINAPI RegisterClassEx(const WNDCLASSEX* wc) {
    if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return registerClass(*wc);
}

BOOL WINAPI UnregisterClass(LPCSTR className, HINSTANCE instance) {
    auto lock = lockKernel();
    // Exact match only, unlike GetClassInfoEx: a NULL module here does not reach another module's
    // class.
    auto wc = findExact(className, instance);
    if (!wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class still counted by live windows stays registered.
    if (wc->windowCount > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    auto& list = classes();
    // Only the list entry is dropped; anyone still holding the shared record keeps it.
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == wc) {
            list.erase(it);
            break;
        }
    }
    return TRUE;
}

BOOL WINAPI GetClassInfoEx(HINSTANCE instance, LPCSTR className, LPWNDCLASSEX out) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto lock = lockKernel();
    auto wc = findWindowClass(className, instance);
    if (!wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    fillClassInfo(*wc, out);
    // The atom doubles as the success value. Registration never stores a zero atom, so success is
    // never FALSE.
    return wc->atom;
}

BOOL WINAPI GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS out) {
    if (!out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WNDCLASSEX ex{};
    BOOL atom = GetClassInfoEx(instance, className, &ex);
    if (!atom) return FALSE;
    out->style = ex.style;
    out->lpfnWndProc = ex.lpfnWndProc;
    out->cbClsExtra = ex.cbClsExtra;
    out->cbWndExtra = ex.cbWndExtra;
    out->hInstance = ex.hInstance;
    out->hIcon = ex.hIcon;
    out->hCursor = ex.hCursor;
    out->hbrBackground = ex.hbrBackground;
    out->lpszMenuName = ex.lpszMenuName;
    out->lpszClassName = ex.lpszClassName;
    return atom;
}

int WINAPI GetClassName(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string name;
    // Remote windows answer from remoteWindowState, without the kernel lock.
    if (isRemoteHandle(hwnd)) {
        RemoteWindowState state;
        if (!remoteWindowState(hwnd, &state)) return 0;
        name = state.className;
    } else {
        auto lock = lockKernel();
        auto wc = classOfWindow(hwnd);
        if (!wc) return 0;
        name = wc->name;
    }
    // The window is checked first, so a bad handle reports its own error even with no buffer.
    if (!buffer || bufferSize <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return static_cast<int>(copyTextOut(name, buffer, bufferSize));
}

ULONG_PTR WINAPI GetClassLongPtr(HWND hwnd, int index) {
    return accessClass(hwnd, index, false, 0, sizeof(LONG_PTR));
}

ULONG_PTR WINAPI SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
    return accessClass(hwnd, index, true, value, sizeof(LONG_PTR));
}

// The 32-bit calls refuse the indexes that hold pointers rather than cut them in half.
static bool fitsInLong(int index) {
    // Non-negative indexes are extra-byte offsets and always pass. Among negative ones, only the
    // listed 32-bit fields pass.
    return index >= 0 || index == GCL_STYLE || index == GCL_CBWNDEXTRA || index == GCL_CBCLSEXTRA ||
           index == GCW_ATOM;
}

DWORD WINAPI GetClassLong(HWND hwnd, int index) {
    if (!fitsInLong(index)) return fail(ERROR_INVALID_INDEX);
    // With a LONG-sized access, extra bytes are read as a LONG and come back sign-extended.
    return static_cast<DWORD>(accessClass(hwnd, index, false, 0, sizeof(LONG)));
}

DWORD WINAPI SetClassLong(HWND hwnd, int index, LONG value) {
    if (!fitsInLong(index)) return fail(ERROR_INVALID_INDEX);
    return static_cast<DWORD>(accessClass(hwnd, index, true, value, sizeof(LONG)));
}
