// Modules are told apart by the loader's record of them, which is also the handle LoadLibrary and
// GetModuleHandle give out, so a handle from either finds the module's table without asking the
// loader about values that may not be handles at all.
#include "ui/dialogs/resource_table.h"

#include "base/text_out.h"
#include "ui/dialogs/dialog_template.h"

#include <win/resources.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace platform::dialogs {
namespace {

// One registered resource. `module` is the loader record that `VekAddResources` got from
// `dladdr1`. `type` is a nonzero ordinal, or 0 when `typeName` holds a name. `bytes` belongs to
// the entry and is what `LoadResource` and `resourceBytes` hand out.
struct Resource {
    const void* module;
    uintptr_t type; // an ordinal type, or 0 with typeName
    std::string typeName;
    // Only numeric names are stored. A lookup by a name that is not an ordinal or "#n" turns into
    // 0, so it can only match entries registered with id 0.
    WORD id;
    std::vector<uint8_t> bytes;
};

// Guards the table for lookups and appends. Entries are never removed, and a deque keeps its
// elements in place on `push_back`, so pointers handed out stay valid after the lock is released.
std::mutex gMutex;
// Built on first use, so it exists whenever a caller first reaches it.
std::deque<Resource>& resources() {
    static std::deque<Resource> table;
    return table;
}

// Opened once and kept. It is the key under which a NULL module is looked up.
const void* programModule() {
    static void* handle = dlopen(nullptr, RTLD_NOW);
    return handle;
}

const void* moduleKey(HMODULE module) {
    return module ? static_cast<const void*>(module) : programModule();
}

// An ordinal, or a name written "#123", as a number; 0 for other names.
uintptr_t ordinalOf(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return reinterpret_cast<uintptr_t>(name);
    if (name[0] == '#') return static_cast<uintptr_t>(strtoul(name + 1, nullptr, 10));
    return 0;
}

// An ordinal type, or a "#n" string, matches only entries with that ordinal. Any other string
// matches only name-typed entries, ignoring case, so "dialog" finds an entry added as "DIALOG".
bool sameType(const Resource& r, LPCSTR type) {
    uintptr_t ordinal = ordinalOf(type);
    if (ordinal) return r.type == ordinal;
    return r.type == 0 && strcasecmp(r.typeName.c_str(), type) == 0;
}

// Linear scan where the first match wins, so a later entry with the same module, type and id is
// never found. The caller holds `gMutex`.
const Resource* find(HMODULE module, LPCSTR type, LPCSTR name) {
    if (!type || !name) return nullptr;
    const void* key = moduleKey(module);
    uintptr_t id = ordinalOf(name);
    for (const Resource& r : resources()) {
        if (r.module == key && r.id == id && sameType(r, type)) return &r;
    }
    return nullptr;
}

// Sets the entry's type and fills its bytes from one table row. It returns false for an unknown
// kind, a raw row without a type, or a dialog that `writeTemplate` turns into no bytes.
bool bytesOf(const VEKRESOURCE& entry, Resource& out) {
    const auto* raw = static_cast<const uint8_t*>(entry.data);
    switch (entry.kind) {
    case VEKRES_DIALOG:
        out.type = 5;
        out.bytes = writeTemplate(*static_cast<const VEKDLG*>(entry.data));
        return !out.bytes.empty();
    case VEKRES_STRING: {
        out.type = 6;
        const char* text = static_cast<const char*>(entry.data);
        // The terminating NUL is kept, so `strlen` in `LoadString` stops inside the copy.
        out.bytes.assign(text, text + strlen(text) + 1);
        return true;
    }
    case VEKRES_ICON: out.type = 14; break;
    case VEKRES_CURSOR: out.type = 12; break;
    case VEKRES_BITMAP: out.type = 2; break;
    case VEKRES_RAW:
        if (!entry.rawType) return false;
        out.type = ordinalOf(entry.rawType);
        // A type given as a plain name leaves `type` at 0 and is matched by `sameType` through
        // `typeName`.
        if (!out.type) out.typeName = entry.rawType;
        break;
    default:
        return false;
    }
    // Icons, cursors, bitmaps and raw rows are copied verbatim, taking `entry.size` bytes from
    // `entry.data`.
    out.bytes.assign(raw, raw + entry.size);
    return true;
}

} // namespace

// The pointer stays usable after the lock drops, because entries are never erased or moved.
bool resourceBytes(HMODULE module, LPCSTR type, LPCSTR name, const uint8_t** data, size_t* size) {
    std::lock_guard<std::mutex> lock(gMutex);
    const Resource* r = find(module, type, name);
    if (!r) return false;
    *data = r->bytes.data();
    *size = r->bytes.size();
    return true;
}

} // namespace platform::dialogs

using namespace platform::dialogs;

// `anywhere` may be any address inside the registering module; its link map becomes the key for
// every row. All rows are converted before any is stored, so one bad row fails the call and leaves
// the table unchanged.
BOOL WINAPI VekAddResources(const void* anywhere, const VEKRESOURCE* table, UINT count) {
    Dl_info info;
    struct link_map* map = nullptr;
    if (!anywhere || !table ||
        !dladdr1(anywhere, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<Resource> added;
    for (UINT i = 0; i < count; ++i) {
        Resource r{map, 0, {}, table[i].id, {}};
        if (!table[i].data || !bytesOf(table[i], r)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        added.push_back(std::move(r));
    }
    // Converting happens without the lock; the lock is taken only to append.
    std::lock_guard<std::mutex> lock(gMutex);
    for (Resource& r : added)
        resources().push_back(std::move(r));
    return TRUE;
}

// The handle is the entry's own address. Note that the argument order is name then type, while
// `find` takes type then name.
HRSRC WINAPI FindResource(HMODULE module, LPCSTR name, LPCSTR type) {
    std::lock_guard<std::mutex> lock(gMutex);
    const Resource* r = find(module, type, name);
    if (!r) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<HRSRC>(const_cast<Resource*>(r));
}

// Resources live as long as the process: loading hands out their bytes.
HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
    if (!resource) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto* r = reinterpret_cast<Resource*>(resource);
    return reinterpret_cast<HGLOBAL>(r->bytes.data());
}

// `LoadResource` already returned the byte pointer, so locking just passes it back.
LPVOID WINAPI LockResource(HGLOBAL data) {
    return reinterpret_cast<LPVOID>(data);
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
    return resource ? static_cast<DWORD>(reinterpret_cast<Resource*>(resource)->bytes.size()) : 0;
}

BOOL WINAPI FreeResource(HGLOBAL) {
    return FALSE; // nothing to free: Windows answers FALSE too
}

// Finds the string stored under `id` as an RT_STRING ordinal name. When the id is missing, an
// empty string is written if the buffer has room, and 0 is returned.
int WINAPI LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferSize) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    if (!buffer) return 0;
    if (!resourceBytes(instance, RT_STRING, MAKEINTRESOURCE(id), &data, &size)) {
        if (bufferSize > 0) buffer[0] = '\0';
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    int length = static_cast<int>(strlen(text));
    if (bufferSize == 0) {
        // The caller asks for the resource's own read-only text.
        memcpy(buffer, &text, sizeof text);
        // In the read-only mode the return value is the text length without its NUL.
        return length;
    }
    return static_cast<int>(platform::copyTextOut(text, buffer, bufferSize));
}
