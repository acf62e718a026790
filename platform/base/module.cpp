// Modules on the dynamic loader. "x.dll" means "x.so" (or "libx.so"), looked for in the program's
// folder, in "../lib" beside it (where our build puts libraries) and in the current folder before
// the loader's own search. The system libraries this layer provides itself resolve to the layer. A module handle is the loader's handle; only handles this layer gave
// out are accepted back, so a stray value fails instead of reaching the loader.
#include "last_error.h"
#include "path.h"
#include "process_spawn.h"
#include "text_out.h"

#include <winbase.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct ModuleTable {
    std::mutex mutex;
    std::map<void*, int> references; // loader handle -> LoadLibrary count not yet freed
    std::set<void*> borrowed;        // loaded by other means, named through GetModuleHandle
};

ModuleTable& modules() {
    static auto* table = new ModuleTable;
    return *table;
}

void* mainProgram() {
    static void* handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

bool known(void* handle) {
    if (handle && handle == mainProgram()) return true;
    auto& table = modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.references.count(handle) != 0 || table.borrowed.count(handle) != 0;
}

// The shared-object file name a module name stands for.
std::string soName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    size_t slash = name.find_last_of('/');
    std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (last.size() > 4 && strcasecmp(last.c_str() + last.size() - 4, ".dll") == 0)
        return name.substr(0, name.size() - 4) + ".so";
    if (last.find('.') == std::string::npos) return name + ".so";
    return name;
}

std::string withLibPrefix(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return "lib" + path;
    return path.substr(0, slash + 1) + "lib" + path.substr(slash + 1);
}

bool isFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::string> candidates(const std::string& so) {
    std::vector<std::string> folders;
    if (so.find('/') != std::string::npos) {
        folders.push_back("");
    } else {
        std::string program = programFolder();
        folders = {program, program + "/../lib", "."};
    }
    std::vector<std::string> paths;
    for (const std::string& folder : folders) {
        std::string joined = folder.empty() ? so : folder + "/" + so;
        for (const std::string& candidate : {joined, withLibPrefix(joined)}) {
            std::string resolved = resolvePath(candidate.c_str());
            if (isFile(resolved)) paths.push_back(absolutePath(resolved));
        }
    }
    return paths;
}

// System libraries whose calls the layer itself provides.
const char* const kLayerModules[] = {"rasapi32", "riched32"};

bool isLayerModule(const std::string& so) {
    if (so.find('/') != std::string::npos) return false;
    std::string stem = so.substr(0, so.size() - 3); // without ".so"
    for (const char* name : kLayerModules)
        if (strcasecmp(stem.c_str(), name) == 0) return true;
    return false;
}

void* openLayer(int flags) {
    Dl_info info = {};
    if (!dladdr(reinterpret_cast<void*>(&LoadLibrary), &info) || !info.dli_fname) return nullptr;
    return dlopen(info.dli_fname, flags);
}

void* openModule(const std::string& so, int flags) {
    if (isLayerModule(so)) return openLayer(flags);
    for (const std::string& path : candidates(so)) {
        if (void* handle = dlopen(path.c_str(), flags)) return handle;
        if (std::getenv("VEK2_DEBUG")) std::fprintf(stderr, "LoadLibrary: %s\n", dlerror());
    }
    // System libraries come from the loader's own search path.
    return so.find('/') == std::string::npos ? dlopen(so.c_str(), flags) : nullptr;
}

} // namespace
} // namespace platform

HMODULE WINAPI LoadLibrary(LPCSTR name) {
    if (!name || !*name) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* handle = platform::openModule(platform::soName(name), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        platform::setLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    auto& table = platform::modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    ++table.references[handle];
    return static_cast<HMODULE>(handle);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    void* handle = module;
    auto& table = platform::modules();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto it = table.references.find(handle);
        if (it == table.references.end()) return platform::fail(ERROR_INVALID_HANDLE);
        if (--it->second == 0) table.references.erase(it);
    }
    dlclose(handle);
    return TRUE;
}

HMODULE WINAPI GetModuleHandle(LPCSTR name) {
    if (!name) return static_cast<HMODULE>(platform::mainProgram());
    // Only modules already loaded count; the loader's reference taken by asking is given back.
    void* handle = platform::openModule(platform::soName(name), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) {
        platform::setLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);
    auto& table = platform::modules();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (!table.references.count(handle)) table.borrowed.insert(handle);
    return static_cast<HMODULE>(handle);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
    if (!platform::known(module)) {
        platform::setLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Exports by ordinal do not exist here.
    if (reinterpret_cast<uintptr_t>(name) < 0x10000) {
        platform::setLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = dlsym(module, name);
    if (!symbol) platform::setLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

DWORD WINAPI GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
    std::string path;
    if (module && module != platform::mainProgram()) {
        if (!platform::known(module)) return platform::fail(ERROR_MOD_NOT_FOUND);
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) path = map->l_name;
    }
    if (path.empty()) {
        char exe[4096];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        if (n <= 0) return platform::failWithErrno();
        path.assign(exe, static_cast<size_t>(n));
    }
    if (!buffer || size == 0) return platform::fail(ERROR_INSUFFICIENT_BUFFER);
    // As on Windows, a short buffer gets a truncated, terminated name and the full size back.
    auto copied = static_cast<DWORD>(platform::copyTextOut(path, buffer, size));
    platform::setLastError(copied < path.size() ? ERROR_INSUFFICIENT_BUFFER : ERROR_SUCCESS);
    return copied < path.size() ? size : copied;
}
