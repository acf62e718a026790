// Get-message hooks: each message GetMessage or PeekMessage hands out first passes through the
// hooks that apply to the thread, newest first, and a hook may change it (WM_NULL discards it).
#include "message_queue.h"

#include "last_error.h"

#include <algorithm>

namespace platform {
namespace {

struct Hook {
    HHOOK handle;
    uint64_t order;    // installation order: later hooks run first
    int id;
    HOOKPROC proc;
    DWORD owner;       // the installing thread; its hooks end with it
    DWORD target;      // 0: every thread of the process
};

std::vector<Hook>& hooks() {
    static auto* list = new std::vector<Hook>;
    return *list;
}
uint64_t gNextHook = 1;

// The hook running on this thread, so CallNextHookEx knows where the chain stands.
thread_local uint64_t tRunningOrder = 0;

// The next hook of `id` for this thread that was installed before `before` (UINT64_MAX: newest).
bool nextHook(int id, uint64_t before, Hook* out) {
    DWORD self = GetCurrentThreadId();
    const Hook* best = nullptr;
    for (const Hook& hook : hooks()) {
        if (hook.id != id || hook.order >= before || (hook.target && hook.target != self)) continue;
        if (!best || hook.order > best->order) best = &hook;
    }
    if (best) *out = *best;
    return best != nullptr;
}

LRESULT callHook(const Hook& hook, int code, WPARAM wParam, LPARAM lParam) {
    uint64_t saved = tRunningOrder;
    tRunningOrder = hook.order;
    LRESULT result = hook.proc(code, wParam, lParam);
    tRunningOrder = saved;
    return result;
}

} // namespace

void callGetMessageHooks(bool removed, MSG* msg) {
    Hook first;
    {
        auto lock = lockKernel();
        if (!nextHook(WH_GETMESSAGE, UINT64_MAX, &first)) return;
    }
    callHook(first, HC_ACTION, removed ? PM_REMOVE : PM_NOREMOVE, reinterpret_cast<LPARAM>(msg));
}

void dropThreadHooks(DWORD threadId) {
    auto& list = hooks();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [threadId](const Hook& h) {
                                  return h.owner == threadId || h.target == threadId;
                              }),
               list.end());
}

} // namespace platform

using namespace platform;

HHOOK WINAPI SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE, DWORD threadId) {
    if (idHook != WH_GETMESSAGE) {
        SetLastError(ERROR_INVALID_HOOK_FILTER);
        return nullptr;
    }
    if (!proc) {
        SetLastError(ERROR_INVALID_FILTER_PROC);
        return nullptr;
    }
    auto lock = lockKernel();
    DWORD self = GetCurrentThreadId();
    if (threadId && threadId != self && !queueOf(threadId)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    currentQueue(); // the hook ends with the installing thread, which needs a queue to notice
    uint64_t order = gNextHook++;
    HHOOK handle = reinterpret_cast<HHOOK>(static_cast<uintptr_t>(0x20000 + order));
    hooks().push_back(Hook{handle, order, idHook, proc, self, threadId});
    return handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK hook) {
    auto lock = lockKernel();
    auto& list = hooks();
    auto it = std::find_if(list.begin(), list.end(), [hook](const Hook& h) { return h.handle == hook; });
    if (it == list.end()) return fail(ERROR_INVALID_HOOK_HANDLE);
    list.erase(it);
    return TRUE;
}

LRESULT WINAPI CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
    Hook next;
    {
        auto lock = lockKernel();
        // The chain position is the hook running on this thread; the handle only helps when a
        // caller passes it from outside a hook procedure.
        uint64_t position = tRunningOrder;
        int id = WH_GETMESSAGE;
        if (!position) {
            auto& list = hooks();
            auto it = std::find_if(list.begin(), list.end(),
                                   [hook](const Hook& h) { return h.handle == hook; });
            if (it == list.end()) return 0;
            position = it->order;
            id = it->id;
        }
        if (!nextHook(id, position, &next)) return 0;
    }
    return callHook(next, code, wParam, lParam);
}
