// Finds libplatform-qt.so beside libplatform.so and loads it once.
#include "ui_library.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace platform {
namespace {

constexpr const char* kLibraryName = "libplatform-qt.so";

std::atomic<void*> gHandle{nullptr};
std::atomic<bool> gFailed{false};
// Recursive: the half's start-up code may call back into a layer function that wants it loaded.
std::recursive_mutex gLoadMutex;

// This library's own folder: the build and an installation keep both halves side by side.
std::string besideThisLibrary() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&loadUiLibrary), &info) || !info.dli_fname) return kLibraryName;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? kLibraryName : path.substr(0, slash + 1) + kLibraryName;
}

} // namespace

bool loadUiLibrary() {
    if (gHandle.load(std::memory_order_acquire)) return true;
    if (gFailed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::recursive_mutex> lock(gLoadMutex);
    if (gHandle.load(std::memory_order_acquire)) return true;
    if (gFailed.load(std::memory_order_acquire)) return false;
    // Local: its functions reach programs only through our forwarders, never by name clash.
    void* handle = dlopen(besideThisLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "vek2: cannot load the window library: %s\n", dlerror());
        gFailed.store(true, std::memory_order_release);
        return false;
    }
    gHandle.store(handle, std::memory_order_release);
    return true;
}

bool uiLibraryLoaded() { return gHandle.load(std::memory_order_acquire) != nullptr; }

void* uiLibrarySymbol(const char* name) {
    if (!loadUiLibrary()) return nullptr;
    return dlsym(gHandle.load(std::memory_order_acquire), name);
}

} // namespace platform
