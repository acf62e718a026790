// The table of GDI objects behind handles, and their deletion.
#include "ui/gdi/gdi_object.h"

#include "ui/gdi/dc.h"

#include <wingdi.h>
#include <winbase.h>

#include <unordered_set>

namespace platform::gdi {
namespace {

// The set is allocated once and never destroyed, so it stays usable during static destruction at
// exit; the same holds for the mutex in lock().
std::unordered_set<GdiObject*>& table() {
    static auto* objects = new std::unordered_set<GdiObject*>();
    return *objects;
}

void destroy(GdiObject* object) {
    // Removed from the table before freeing, so lookup refuses the handle from then on.
    table().erase(object);
    delete object;
}

} // namespace

std::recursive_mutex& lock() {
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

HGDIOBJ publish(GdiObject* object) {
    Guard guard(lock());
    table().insert(object);
    return object;
}

GdiObject* lookup(HGDIOBJ handle) {
    Guard guard(lock());
    // The handle is only tested for membership; an unknown pointer is never dereferenced.
    auto* object = static_cast<GdiObject*>(handle);
    return table().count(object) != 0 ? object : nullptr;
}

void retain(GdiObject* object) {
    if (object != nullptr) {
        ++object->selections;
    }
}

void release(GdiObject* object) {
    if (object == nullptr) {
        return;
    }
    --object->selections;
    // An object that DeleteObject marked while it was selected is freed when the last selection is
    // released.
    if (object->selections <= 0 && object->deletePending) {
        destroy(object);
    }
}

} // namespace platform::gdi

using namespace platform::gdi;

BOOL WINAPI DeleteObject(HGDIOBJ handle) {
    Guard guard(lock());
    GdiObject* object = lookup(handle);
    if (object == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Stock objects report success and are never freed; an object still selected is only marked
    // for later deletion.
    if (object->stock) {
        return TRUE;
    }
    if (object->selections > 0) {
        object->deletePending = true;
        return TRUE;
    }
    destroy(object);
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ handle) {
    Guard guard(lock());
    HDC hdc = static_cast<HDC>(handle);
    // DCs are checked first, since they are not in the object table. The Kind values equal the
    // OBJ_ codes, so the cast gives the object type, and unknown handles give 0.
    if (isDc(hdc)) {
        return dcFrom(hdc)->memory ? OBJ_MEMDC : OBJ_DC;
    }
    GdiObject* object = lookup(handle);
    return object != nullptr ? static_cast<DWORD>(object->kind) : 0;
}
