// Memory for handle-backed objects, kept in quarantine after deletion.
#include "ui/gdi/handle_memory.h"

#include <deque>
#include <mutex>
#include <new>

namespace platform::gdi {
namespace {

// Freed blocks wait here, oldest first; only the destructor has run on them.
constexpr std::size_t kQuarantined = 4096;

struct Quarantine {
    std::mutex mutex;
    std::deque<void*> blocks;
};

Quarantine& quarantine() {
    static auto* q = new Quarantine();
    return *q;
}

} // namespace

void* HandleMemory::operator new(std::size_t size) {
    return ::operator new(size);
}

void HandleMemory::operator delete(void* memory) noexcept {
    if (memory == nullptr) {
        return;
    }
    void* released = nullptr;
    {
        Quarantine& q = quarantine();
        std::lock_guard<std::mutex> guard(q.mutex);
        q.blocks.push_back(memory);
        if (q.blocks.size() > kQuarantined) {
            released = q.blocks.front();
            q.blocks.pop_front();
        }
    }
    ::operator delete(released);
}

} // namespace platform::gdi
