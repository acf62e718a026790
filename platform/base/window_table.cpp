// The handle table: every live window by HWND, plus the two roots (the desktop for top-level
// windows, the message root for message-only ones). Handles are never reused, so a stale HWND
// stays invalid instead of naming a newer window.
#include "message_queue.h"
#include "window_class.h"
#include "window_directory.h"
#include "window_record.h"

#include <algorithm>
#include <atomic>
#include <map>

namespace platform {
namespace {

struct Table {
    std::map<uintptr_t, WindowPtr> windows; // by handle value, which grows with creation
    std::vector<HWND> topLevel;
    std::vector<HWND> messageOnly;
    // Handles carry the process id in their upper half, so that a handle means the same window in
    // every process of the session (window_directory.h).
    uintptr_t nextHandle = firstLocalHandle();
};

Table& table() {
    static auto* t = new Table;
    return *t;
}

} // namespace

// The visible half may load on any thread while others read the hooks, so the table is published
// whole, once, and never changes after: a reader sees either no hooks or all of them.
std::atomic<const WindowUiHooks*> gHooks{nullptr};

void setWindowUiHooks(const WindowUiHooks& hooks) {
    const WindowUiHooks* none = nullptr;
    auto* installed = new WindowUiHooks(hooks);
    if (!gHooks.compare_exchange_strong(none, installed, std::memory_order_acq_rel)) delete installed;
}

const WindowUiHooks& windowUiHooks() {
    static const WindowUiHooks kNone;
    const WindowUiHooks* hooks = gHooks.load(std::memory_order_acquire);
    return hooks ? *hooks : kNone;
}

HWND allocateWindowHandle() {
    uintptr_t value = table().nextHandle;
    table().nextHandle += 4;
    return reinterpret_cast<HWND>(value);
}

void insertWindow(const WindowPtr& window) {
    table().windows[reinterpret_cast<uintptr_t>(window->handle)] = window;
    std::vector<HWND>* siblings = childList(window->parent);
    // Children keep creation order (first created on top, as dialogs' tab order expects); a new
    // top-level window comes up in front of the others, though never above the topmost ones
    // unless it is topmost itself.
    if (window->parent && window->parent != HWND_MESSAGE) {
        siblings->push_back(window->handle);
    } else {
        auto at = siblings->begin();
        if (!(window->exStyle & WS_EX_TOPMOST)) {
            auto topmost = [](HWND hwnd) {
                auto sibling = findWindow(hwnd);
                return sibling && (sibling->exStyle & WS_EX_TOPMOST);
            };
            while (at != siblings->end() && topmost(*at)) ++at;
        }
        siblings->insert(at, window->handle);
    }
    window->windowClass->windowCount++;
    joinWindowDirectory();
}

void unlinkWindow(const WindowRecord& window) {
    if (std::vector<HWND>* siblings = childList(window.parent))
        siblings->erase(std::remove(siblings->begin(), siblings->end(), window.handle),
                        siblings->end());
}

void eraseWindow(HWND hwnd) {
    auto found = table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (found == table().windows.end()) return;
    WindowPtr window = found->second;
    unlinkWindow(*window);
    window->windowClass->windowCount--;
    table().windows.erase(found);
    // Posted and input messages for a window that is gone would only fail later; drop them now.
    if (auto queue = queueOf(window->threadId)) {
        for (auto* messages : {&queue->posted, &queue->input}) {
            messages->erase(std::remove_if(messages->begin(), messages->end(),
                                           [hwnd](const MSG& m) { return m.hwnd == hwnd; }),
                            messages->end());
        }
    }
}

WindowPtr findWindow(HWND hwnd) {
    auto found = table().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return found == table().windows.end() ? nullptr : found->second;
}

std::vector<WindowPtr> allWindows() {
    std::vector<WindowPtr> list;
    for (auto& entry : table().windows) list.push_back(entry.second);
    return list;
}

std::vector<HWND>* childList(HWND parent) {
    if (!parent || parent == VEK_DESKTOP_WINDOW) return &table().topLevel;
    if (parent == HWND_MESSAGE) return &table().messageOnly;
    auto window = findWindow(parent);
    return window ? &window->children : nullptr;
}

std::vector<HWND> topLevelWindows() { return table().topLevel; }

std::vector<HWND> broadcastTargets() {
    std::vector<HWND> targets;
    for (HWND hwnd : table().topLevel) {
        auto window = findWindow(hwnd);
        if (window && !window->owner) targets.push_back(hwnd);
    }
    return targets;
}

void dropThreadWindows(DWORD threadId) {
    for (auto& window : allWindows()) {
        if (window->threadId == threadId) eraseWindow(window->handle);
    }
}

LRESULT callWindowProcOf(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc;
    {
        auto lock = lockKernel();
        auto window = findWindow(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        proc = window->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

} // namespace platform
