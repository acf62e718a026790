// Opening the libraries that the layer loads on first need.
#include "lazy_library.h"

#include <cstdio>
#include <link.h>

namespace platform {

void* openLazyLibrary(const char* soname, const char* what) {
    // The system libraries bind every call at load time anyway; NOW says so and fails early
    // rather than on a later call.
    void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) std::fprintf(stderr, "vek2: cannot load the %s library: %s\n", what, dlerror());
    return handle;
}

void reportMissingLazyCall(void* handle, const char* name) {
    link_map* map = nullptr;
    bool named = dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name;
    std::fprintf(stderr, "vek2: %s has no %s\n", named ? map->l_name : "a library", name);
}

} // namespace platform
