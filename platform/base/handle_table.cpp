// The table of kernel-object HANDLEs: creating, finding and closing them.
#include "kernel_object.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct HandleTable {
    std::mutex mutex; // a leaf lock: nothing else is taken while it is held
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Multiples of four from a value no pseudo handle or small integer collides with.
    uintptr_t next = 0x1000;
};

HandleTable& table() {
    // Never destroyed: threads may still close handles while the process exits.
    static HandleTable* instance = new HandleTable;
    return *instance;
}

} // namespace

HANDLE insertHandle(std::shared_ptr<KernelObject> object) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    uintptr_t value = t.next;
    t.next += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupHandle(HANDLE handle) {
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool removeHandle(HANDLE handle) {
    std::shared_ptr<KernelObject> last; // released after the table lock
    HandleTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) return false;
    last = std::move(it->second);
    t.objects.erase(it);
    return true;
}

} // namespace platform
