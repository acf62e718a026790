// Libraries that only some calls need (SQLite for the registry, ALSA for sound) are opened the
// first time such a call comes instead of at program start: a program that never reads a setting
// or plays a sound neither maps them nor pays for their relocations, which the system's copies bind
// all at once when they load.
//
// A library's calls are listed once, with the names of its own header:
//
//   #define MY_CALLS(X) X(foo_open) X(foo_close)
//   struct FooCalls { MY_CALLS(PLATFORM_LAZY_CALL) };
//
// and filled in once by loadLazyCalls(). Callers go through the table: calls->foo_open(...).
#pragma once

#include <dlfcn.h>

namespace platform {

// One member of a table of calls: a pointer of the declared function's (or variable's) own type.
#define PLATFORM_LAZY_CALL(name) decltype(&::name) name = nullptr;
// Looks one member up in the opened library `handle` into the table `calls`; false when missing.
#define PLATFORM_BIND_LAZY_CALL(name) &&platform::bindLazyCall(handle, #name, &calls.name)

// Opens a system library by its versioned name, kept local so that its names never mix with the
// program's. On failure `what` and the loader's reason go once to standard error and the result
// is null; the callers then report the failure as their own API does.
void* openLazyLibrary(const char* soname, const char* what);

// Says on standard error that an opened library lacks a call (an older version than the layer's).
void reportMissingLazyCall(void* handle, const char* name);

template <typename Pointer>
bool bindLazyCall(void* handle, const char* name, Pointer* slot) {
    void* address = dlsym(handle, name);
    *slot = reinterpret_cast<Pointer>(address);
    if (!address) reportMissingLazyCall(handle, name);
    return address != nullptr;
}

// Opens `soname` and fills a table with `bind(handle, calls)` (a chain of PLATFORM_BIND_LAZY_CALL).
// Call it once per table, from the initialiser of a function's static: the table, or null when
// the library cannot be opened or lacks a call (it is closed again then).
template <typename Calls, typename Bind>
const Calls* loadLazyCalls(const char* soname, const char* what, Bind bind) {
    void* handle = openLazyLibrary(soname, what);
    if (!handle) return nullptr;
    static Calls calls;
    if (bind(handle, calls)) return &calls;
    dlclose(handle);
    return nullptr;
}

} // namespace platform
