// Parents, owners, siblings and the searches over them.
#include "message_queue.h"
#include "remote_window.h"
#include "window_directory.h"
#include "window_class.h"
#include "ui_library.h"
#include "window_record.h"

#include <algorithm>
#include <strings.h>

namespace platform {
namespace {

// A WS_CHILD window whose parent is HWND_MESSAGE does not count as a child, so parent walks stop
// at the message-only level the same way they stop at a top-level window.
bool isChild(const WindowRecord& w) { return (w.style & WS_CHILD) && w.parent != HWND_MESSAGE; }

// The checked lookup for API entry points: a miss also sets ERROR_INVALID_WINDOW_HANDLE, while
// internal walks call findWindow directly so they fail without touching the last error.
WindowPtr lookup(HWND hwnd) {
    auto w = findWindow(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// The top-level window (or message-only window) that contains `hwnd`.
HWND rootOf(HWND hwnd) {
    // Climbs parent links only while the window is a child. A handle with no record here comes
    // back unchanged. Example: a button in a dialog panel inside a frame gives the frame.
    for (;;) {
        auto w = findWindow(hwnd);
        if (!w || !isChild(*w)) return hwnd;
        hwnd = w->parent;
    }
}

// A null class name matches every class. An integer resource value is compared with the class atom
// in its low word. A string is compared with the class name, ignoring case.
bool classMatches(const WindowRecord& w, LPCSTR className) {
    if (!className) return true;
    if (IS_INTRESOURCE(className))
        return w.windowClass->atom == LOWORD(reinterpret_cast<ULONG_PTR>(className));
    return strcasecmp(w.windowClass->name.c_str(), className) == 0;
}

// Every descendant of `parent`, each child followed by its own children.
void collectDescendants(HWND parent, std::vector<HWND>* out) {
    // Depth-first, in the order of each children list (topmost first). Example: A with children B
    // (which has child C) and D yields B, C, D.
    auto w = findWindow(parent);
    if (!w) return;
    for (HWND child : w->children) {
        out->push_back(child);
        collectDescendants(child, out);
    }
}

// Runs without the kernel lock on a copied list, so callbacks may create or destroy windows. A
// FALSE from the callback stops the walk and becomes the result.
BOOL enumerate(const std::vector<HWND>& list, WNDENUMPROC proc, LPARAM lParam) {
    for (HWND hwnd : list) {
        if (!IsWindow(hwnd)) continue; // destroyed by an earlier callback
        if (!proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

} // namespace
} // namespace platform

using namespace platform;

// A child gives its parent and a WS_POPUP window gives its owner. Any other top-level or
// message-only window gives nullptr, even when it has an owner.
HWND WINAPI GetParent(HWND hwnd) {
    auto lock = lockKernel();
    auto w = lookup(hwnd);
    if (!w) return nullptr;
    if (isChild(*w)) return w->parent;
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

HWND WINAPI SetParent(HWND hwnd, HWND newParent) {
    // A message-only window that moves among the visible ones may be shown from now on.
    if (newParent != HWND_MESSAGE) loadUiLibrary();
    HWND oldParent;
    {
        auto lock = lockKernel();
        auto w = lookup(hwnd);
        if (!w) return nullptr;
        // The record stores the desktop as nullptr, which is how childList and insertWindow
        // recognise top-level windows.
        if (newParent == VEK_DESKTOP_WINDOW) newParent = nullptr;
        if (newParent && newParent != HWND_MESSAGE) {
            if (!lookup(newParent)) return nullptr;
            // A window cannot move under itself or one of its own descendants.
            for (HWND walk = newParent; walk && walk != HWND_MESSAGE;) {
                if (walk == hwnd) {
                    SetLastError(ERROR_INVALID_PARAMETER);
                    return nullptr;
                }
                // A link that leaves this table ends the walk, so only local ancestors are
                // checked.
                auto up = findWindow(walk);
                walk = up ? up->parent : nullptr;
            }
        }
        // A top-level window reports the desktop as its old parent, and a message-only one reports
        // HWND_MESSAGE.
        oldParent = w->parent ? w->parent : VEK_DESKTOP_WINDOW;
        // Unlinking must come before the parent changes, because unlinkWindow finds the list
        // through w.parent. The window then goes to the front, on top of its new siblings.
        unlinkWindow(*w);
        w->parent = newParent;
        std::vector<HWND>* siblings = childList(newParent);
        siblings->insert(siblings->begin(), hwnd);
    }
    // Called after the lock is released, with the old parent already mapped to the desktop handle.
    if (auto changed = windowUiHooks().parentChanged) changed(hwnd, oldParent);
    return oldParent;
}

// Sibling relations read the parent's list, which runs topmost first: GW_HWNDNEXT is the window
// below this one. If the window is missing from that list, NEXT and PREV give nullptr.
HWND WINAPI GetWindow(HWND hwnd, UINT relation) {
    auto lock = lockKernel();
    auto w = lookup(hwnd);
    if (!w) return nullptr;
    if (relation == GW_OWNER) return w->owner;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* siblings = childList(w->parent);
    if (!siblings || siblings->empty()) return nullptr;
    auto at = std::find(siblings->begin(), siblings->end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT: return (at == siblings->end() || at + 1 == siblings->end()) ? nullptr : *(at + 1);
    case GW_HWNDPREV: return (at == siblings->begin() || at == siblings->end()) ? nullptr : *(at - 1);
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND WINAPI GetAncestor(HWND hwnd, UINT flags) {
    auto lock = lockKernel();
    auto w = lookup(hwnd);
    if (!w) return nullptr;
    switch (flags) {
    // Top-level windows report the desktop and message-only windows report nullptr.
    case GA_PARENT: return w->parent == HWND_MESSAGE ? nullptr : (w->parent ? w->parent : VEK_DESKTOP_WINDOW);
    case GA_ROOT: return rootOf(hwnd);
    case GA_ROOTOWNER: {
        HWND root = rootOf(hwnd);
        // Follows owner links from the root until a window has no owner or has no local record; in
        // the second case that owner's handle is returned.
        for (auto r = findWindow(root); r && r->owner; r = findWindow(root)) root = r->owner;
        return root;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

// Walks up through child windows only, so a window reached through an owner link, such as an owned
// popup, is never counted.
BOOL WINAPI IsChild(HWND parent, HWND hwnd) {
    auto lock = lockKernel();
    for (auto w = findWindow(hwnd); w && isChild(*w); w = findWindow(w->parent)) {
        if (w->parent == parent) return TRUE;
    }
    return FALSE;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
    // Remote handles are answered from the other process's state. The process id comes from the
    // handle's upper half, not from that state.
    if (isRemoteHandle(hwnd)) {
        RemoteWindowState state;
        if (!remoteWindowState(hwnd, &state)) return 0;
        if (processId) *processId = static_cast<DWORD>(processOfHandle(hwnd));
        return state.threadId;
    }
    auto lock = lockKernel();
    auto w = lookup(hwnd);
    if (!w) return 0;
    if (processId) *processId = GetCurrentProcessId();
    return w->threadId;
}

namespace {

// The search among this process's windows. Top-level and message-only windows are the whole
// session's, so for those the other processes' windows come after these.
enum class LocalSearch { Found, BadParent, AfterNotAmongThem, NotFound };

LocalSearch findLocalWindow(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName,
                            HWND* found) {
    auto lock = lockKernel();
    std::vector<HWND>* list = childList(parent);
    if (!list) return LocalSearch::BadParent;
    auto it = list->begin();
    // childAfter must be in the same list. The search starts just after it.
    if (childAfter) {
        it = std::find(list->begin(), list->end(), childAfter);
        if (it == list->end()) return LocalSearch::AfterNotAmongThem;
        ++it;
    }
    // The title is compared as stored: no message reaches a window that is only looked at.
    for (; it != list->end(); ++it) {
        auto w = findWindow(*it);
        if (!w || !classMatches(*w, className)) continue;
        if (windowName && strcasecmp(w->text.c_str(), windowName) != 0) continue;
        *found = *it;
        return LocalSearch::Found;
    }
    return LocalSearch::NotFound;
}

// Only the desktop and message roots span the session, so only for them is the search carried on
// into the other processes.
bool sessionWide(HWND parent) {
    return !parent || parent == VEK_DESKTOP_WINDOW || parent == HWND_MESSAGE;
}

} // namespace

HWND WINAPI FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
    // A remote childAfter lies past every local window, so the local search is skipped.
    bool afterRemote = childAfter && isRemoteHandle(childAfter);
    if (!afterRemote) {
        HWND found = nullptr;
        switch (findLocalWindow(parent, childAfter, className, windowName, &found)) {
        case LocalSearch::Found: return found;
        case LocalSearch::BadParent: SetLastError(ERROR_INVALID_WINDOW_HANDLE); return nullptr;
        // A local childAfter not under this parent ends the search without looking remotely and
        // without setting an error.
        case LocalSearch::AfterNotAmongThem: return nullptr;
        case LocalSearch::NotFound: break;
        }
    }
    if (sessionWide(parent)) {
        std::vector<HWND> remote =
            remoteFindWindows(parent == HWND_MESSAGE ? HWND_MESSAGE : nullptr, className, windowName);
        auto it = remote.begin();
        if (afterRemote) {
            it = std::find(remote.begin(), remote.end(), childAfter);
            // A remote childAfter that no longer matches leaves `it` at the end, so nothing is
            // found.
            if (it != remote.end()) ++it;
        }
        if (it != remote.end()) return *it;
    }
    // Reached when nothing matched in any searched process.
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND WINAPI FindWindow(LPCSTR className, LPCSTR windowName) {
    return FindWindowEx(nullptr, nullptr, className, windowName);
}

BOOL WINAPI EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> list;
    {
        auto lock = lockKernel();
        // Copied under the lock; the copy covers top-level windows only, not message-only ones.
        list = topLevelWindows();
    }
    return enumerate(list, proc, lParam);
}

BOOL WINAPI EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!parent) return EnumWindows(proc, lParam);
    if (!proc) return FALSE;
    std::vector<HWND> list;
    {
        auto lock = lockKernel();
        // Collects every descendant, not only the direct children.
        collectDescendants(parent, &list);
    }
    return enumerate(list, proc, lParam);
}

BOOL WINAPI EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> list;
    {
        auto lock = lockKernel();
        // Only this process's top-level windows of that thread; their children are not included.
        for (HWND hwnd : topLevelWindows()) {
            if (findWindow(hwnd)->threadId == threadId) list.push_back(hwnd);
        }
    }
    return enumerate(list, proc, lParam);
}
