// The core's internal calls as the layer's other libraries see them: each a call through the table
// libplatform.so hands out (core_entries.h), under the name and with the arguments of the real one.
#include "entry_tables/core_entries.h"
#include "entry_tables/fetched_entries.h"

#include "base/atom_table.h"
#include "base/clock.h"
#include "base/last_error.h"
#include "base/path.h"
#include "base/window_directory.h"

#include <utility>

namespace platform {
namespace {

// Each wrapper below reaches the table through this call. fetchedEntries keeps the table in a
// function-local static, one per Entries type, so the size check against libplatform.so runs on
// the first call only. A null answer stops the program there and then, not at some later call.
// Later calls just read the cached pointer, and C++ makes that first initialisation safe even if
// two threads race to it.
const CoreEntries& core() {
    return fetchedEntries(vekLayerCoreEntries, "libplatform.so");
}

} // namespace

// Every wrapper in this file passes its arguments straight into the same-named table slot and
// returns what that slot returns, adding no logic of its own; behaviour, locking and errors all
// come from the function behind the table.
uint64_t clockNowMs() {
    return core().clockNowMs();
}
bool clockIsManual() {
    return core().clockIsManual();
}
void clockSetManual(bool manual) {
    core().clockSetManual(manual);
}
void clockAdvance(uint64_t ms) {
    core().clockAdvance(ms);
}

// This returns the reference the table's function gives back, so a caller here locks whatever
// mutex that function hands out rather than one belonging to this library.
std::mutex& kernelMutex() {
    return core().kernelMutex();
}
void wakeWaiters() {
    core().wakeWaiters();
}
int blockedWaiters(const KernelLock& lock) {
    return core().blockedWaiters(lock);
}
bool threadIsWaiting(KernelLock& lock, uint32_t threadId) {
    return core().threadIsWaiting(lock, threadId);
}
void waitBriefly(KernelLock& lock, uint32_t realMs) {
    core().waitBriefly(lock, realMs);
}
// The by-value callable is moved into the table call, so it is copied once on the way in and not
// again here; the same holds for the other std::move calls in this file.
void setThreadWaitPump(WaitPump pump) {
    core().setThreadWaitPump(std::move(pump));
}
void setPumpWaker(std::function<void()> waker) {
    core().setPumpWaker(std::move(waker));
}

ThreadQueue& currentQueue() {
    return core().currentQueue();
}
void queueChanged(ThreadQueue& queue) {
    core().queueChanged(queue);
}
bool postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return core().postInput(hwnd, message, wParam, lParam);
}
bool matchesWindowFilter(HWND filter, HWND hwnd) {
    return core().matchesWindowFilter(filter, hwnd);
}
bool matchesRange(UINT message, UINT first, UINT last) {
    return core().matchesRange(message, first, last);
}

void setWindowUiHooks(const WindowUiHooks& hooks) {
    core().setWindowUiHooks(hooks);
}
WindowPtr findWindow(HWND hwnd) {
    return core().findWindow(hwnd);
}
std::vector<WindowPtr> allWindows() {
    return core().allWindows();
}
// The pointer comes unchanged from the table's function; who owns the vector and when it may be
// null are decided there.
std::vector<HWND>* childList(HWND parent) {
    return core().childList(parent);
}
std::vector<HWND> topLevelWindows() {
    return core().topLevelWindows();
}
bool isRemoteHandle(HWND hwnd) {
    return core().isRemoteHandle(hwnd);
}
bool remoteWindowState(HWND hwnd, RemoteWindowState* state) {
    return core().remoteWindowState(hwnd, state);
}
BOOL remoteShowWindow(HWND hwnd, int command) {
    return core().remoteShowWindow(hwnd, command);
}
BOOL remoteSetForegroundWindow(HWND hwnd) {
    return core().remoteSetForegroundWindow(hwnd);
}

void setDefaultMessageBoxPolicy(MessageBoxPolicy policy) {
    core().setDefaultMessageBoxPolicy(std::move(policy));
}
void setTestMessageBoxPolicy(MessageBoxPolicy policy) {
    core().setTestMessageBoxPolicy(std::move(policy));
}
int messageBoxDefaultButton(UINT type) {
    return core().messageBoxDefaultButton(type);
}

void setLastError(DWORD error) {
    core().setLastError(error);
}
BOOL fail(DWORD error) {
    return core().fail(error);
}
ATOM atomAdd(const char* name) {
    return core().atomAdd(name);
}
bool atomName(ATOM atom, std::string* name) {
    return core().atomName(atom, name);
}
std::string resolvePath(const char* path) {
    return core().resolvePath(path);
}

// These are members of platform::audio, defined here by qualified name; they forward like the
// rest.
bool audio::waveOutSettle(HWAVEOUT out) {
    return core().waveOutSettle(out);
}
bool audio::waveInSettle(HWAVEIN in) {
    return core().waveInSettle(in);
}

} // namespace platform
