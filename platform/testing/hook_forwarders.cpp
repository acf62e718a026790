// Forwarders for the test hooks that work on the visible half (input, screenshots, message boxes
// and common dialogs on the screen): they live in libvektest-qt.so, which this library loads from
// its own folder on the first call to one of them (see lazy_forwarders.h), so a test that shows no
// window loads no Qt, as a program would.
#include "../base/lazy_forwarders.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace {

const char* const kNames[] = {
#define VEK_FORWARD_C_FUNCTION(index, name) #name,
#include "hook_forwarders.inc"
#undef VEK_FORWARD_C_FUNCTION
    nullptr};

constexpr const char* kLibraryName = "libvektest-qt.so";

void* qtHook(const char* name) {
    // Loaded once, on whichever thread asks first; it stays for the life of the process.
    static void* const handle = [] {
        std::string path =
            platform::besideLibraryOf(reinterpret_cast<void*>(&qtHook), kLibraryName);
        void* loaded = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!loaded)
            std::fprintf(stderr, "vek2: cannot load the window test hooks: %s\n", dlerror());
        return loaded;
    }();
    return handle ? dlsym(handle, name) : nullptr;
}

} // namespace

VEK_LAZY_FORWARD_SET(vek_hook_forward, kNames, qtHook,
                     "is not available: the window test hooks did not load");

#define VEK_FORWARD_C_FUNCTION(index, name) VEK_LAZY_FORWARD(vek_hook_forward, index, name)
#include "hook_forwarders.inc"
#undef VEK_FORWARD_C_FUNCTION
