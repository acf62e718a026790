// GDI objects: every HGDIOBJ (bitmap, brush, pen, font, region, palette) is the address of one
// GdiObject, looked up in a process-wide table so that stale or foreign handles are refused.
// One recursive lock guards the table and every drawing call, as GDI objects are shared by all
// threads of the process.
#pragma once

#include "ui/gdi/handle_memory.h"

#include <windef.h>

#include <mutex>

namespace platform::gdi {

enum class Kind { Pen = 1, Brush = 2, Palette = 5, Font = 6, Bitmap = 7, Region = 8 };

struct GdiObject : HandleMemory {
    explicit GdiObject(Kind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const Kind kind;
    bool stock = false;
    int selections = 0;         // device contexts holding the object selected
    bool deletePending = false; // deleted while selected: freed when the last DC lets go
};

std::recursive_mutex& lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// Takes ownership and returns the handle.
HGDIOBJ publish(GdiObject* object);
GdiObject* lookup(HGDIOBJ handle);
template <typename T> T* lookupAs(HGDIOBJ handle, Kind kind) {
    GdiObject* object = lookup(handle);
    return object != nullptr && object->kind == kind ? static_cast<T*>(object) : nullptr;
}

// Selection bookkeeping for device contexts: an object deleted while selected lives on until the
// last context releases it, so no context ever points at freed memory.
void retain(GdiObject* object);
void release(GdiObject* object);

} // namespace platform::gdi
