// The core's internal calls that the layer's other libraries make (the Qt half and the test
// hooks), gathered in one table. libplatform.so exports no C++ names of its own: it hands this
// table out through one C call, and each of those libraries defines the same platform:: functions
// as calls through it (core_entry_calls.cpp), so their code reads as if everything were one
// library. Where the layer is linked whole into one program the calls go straight to the core.
//
// A new call from those libraries into the core goes here, into the table's filling
// (core_entries.cpp) and into core_entry_calls.cpp; until then their link names it as undefined.
#pragma once

#include "audio/wave_out.h"
#include "base/message_box_policy.h"
#include "base/message_queue.h"
#include "base/remote_window.h"
#include "base/wait.h"
#include "base/window_record.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct CoreEntries {
    // The clock.
    uint64_t (*clockNowMs)();
    bool (*clockIsManual)();
    void (*clockSetManual)(bool manual);
    void (*clockAdvance)(uint64_t ms);

    // The kernel lock and the waits under it.
    std::mutex& (*kernelMutex)();
    void (*wakeWaiters)();
    int (*blockedWaiters)(const KernelLock& lock);
    bool (*threadIsWaiting)(KernelLock& lock, uint32_t threadId);
    void (*waitBriefly)(KernelLock& lock, uint32_t realMs);
    void (*setThreadWaitPump)(WaitPump pump);
    void (*setPumpWaker)(std::function<void()> waker);

    // Message queues.
    ThreadQueue& (*currentQueue)();
    void (*queueChanged)(ThreadQueue& queue);
    bool (*postInput)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool (*matchesWindowFilter)(HWND filter, HWND hwnd);
    bool (*matchesRange)(UINT message, UINT first, UINT last);

    // Windows: the table of this process and those of the others.
    void (*setWindowUiHooks)(const WindowUiHooks& hooks);
    WindowPtr (*findWindow)(HWND hwnd);
    std::vector<WindowPtr> (*allWindows)();
    std::vector<HWND>* (*childList)(HWND parent);
    std::vector<HWND> (*topLevelWindows)();
    bool (*isRemoteHandle)(HWND hwnd);
    bool (*remoteWindowState)(HWND hwnd, RemoteWindowState* state);
    BOOL (*remoteShowWindow)(HWND hwnd, int command);
    BOOL (*remoteSetForegroundWindow)(HWND hwnd);

    // Message boxes.
    void (*setDefaultMessageBoxPolicy)(MessageBoxPolicy policy);
    void (*setTestMessageBoxPolicy)(MessageBoxPolicy policy);
    int (*messageBoxDefaultButton)(UINT type);

    // Errors, names and paths.
    void (*setLastError)(DWORD error);
    BOOL (*fail)(DWORD error);
    ATOM (*atomAdd)(const char* name);
    bool (*atomName)(ATOM atom, std::string* name);
    std::string (*resolvePath)(const char* path);

    // Sound devices.
    bool (*waveOutSettle)(HWAVEOUT out);
    bool (*waveInSettle)(HWAVEIN in);
};

} // namespace platform

// The core's table, or null when the caller was built with a different table (`size` is the
// caller's sizeof(CoreEntries)): a library of the layer from another build.
extern "C" const platform::CoreEntries* vekLayerCoreEntries(size_t size);
