// Finds libplatform-qt.so beside libplatform.so (the build and an installation keep both halves
// side by side) and loads it once.
#include "ui_library.h"

#include "lazy_forwarders.h"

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

} // namespace

bool loadUiLibrary() {
    if (gHandle.load(std::memory_order_acquire)) return true;
    if (gFailed.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::recursive_mutex> lock(gLoadMutex);
    if (gHandle.load(std::memory_order_acquire)) return true;
    if (gFailed.load(std::memory_order_acquire)) return false;
    // Local: its functions reach programs only through our forwarders, never by name clash.
    std::string path = besideLibraryOf(reinterpret_cast<void*>(&loadUiLibrary), kLibraryName);
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "vek2: cannot load the window library: %s\n", dlerror());
        gFailed.store(true, std::memory_order_release);
        return false;
    }
    gHandle.store(handle, std::memory_order_release);
    return true;
}

bool uiLibraryLoaded() {
    return gHandle.load(std::memory_order_acquire) != nullptr;
}

void* uiLibrarySymbol(const char* name) {
    if (!loadUiLibrary()) return nullptr;
    return dlsym(gHandle.load(std::memory_order_acquire), name);
}

} // namespace platform
