// The process heap. Every block is recorded with its exact size, so HeapSize answers what was
// asked for and HeapFree/HeapValidate can turn away a pointer that is not a live block without
// reading or freeing it.
#include "last_error.h"

#include <winbase.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Any distinct non-null value will do: the process has one heap.
HANDLE const kProcessHeap = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x50000));

class BlockRegistry {
public:
    void* allocate(size_t bytes, bool zero) {
        void* block = zero ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
        if (!block) return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        blocks_[block] = bytes;
        return block;
    }

    // Returns the block's size, or false when `block` is not a live block.
    bool find(const void* block, size_t* bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = blocks_.find(block);
        if (it == blocks_.end()) return false;
        if (bytes) *bytes = it->second;
        return true;
    }

    bool release(void* block) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (blocks_.erase(block) == 0) return false;
        }
        std::free(block);
        return true;
    }

    // Resizes a live block; the grown tail is zeroed on request. Null when `block` is not live or
    // memory runs out (the old block then stays valid).
    void* resize(void* block, size_t bytes, bool zero, bool inPlaceOnly) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = blocks_.find(block);
        if (it == blocks_.end()) return nullptr;
        size_t old = it->second;
        void* moved = block;
        if (inPlaceOnly) {
            if (bytes > old) return nullptr;
        } else {
            moved = std::realloc(block, bytes ? bytes : 1);
            if (!moved) return nullptr;
        }
        if (zero && bytes > old) std::memset(static_cast<char*>(moved) + old, 0, bytes - old);
        blocks_.erase(it);
        blocks_[moved] = bytes;
        return moved;
    }

private:
    std::mutex mutex_;
    std::unordered_map<const void*, size_t> blocks_;
};

BlockRegistry& registry() {
    // Never destroyed: blocks may be freed by static destructors after main returns.
    static BlockRegistry* instance = new BlockRegistry;
    return *instance;
}

bool checkHeap(HANDLE heap) {
    if (heap == kProcessHeap) return true;
    platform::setLastError(ERROR_INVALID_HANDLE);
    return false;
}

} // namespace

HANDLE WINAPI GetProcessHeap(void) {
    return kProcessHeap;
}

LPVOID WINAPI HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes) {
    if (!checkHeap(heap)) return nullptr;
    void* block = registry().allocate(bytes, (flags & HEAP_ZERO_MEMORY) != 0);
    if (!block) platform::setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

LPVOID WINAPI HeapReAlloc(HANDLE heap, DWORD flags, LPVOID mem, SIZE_T bytes) {
    if (!checkHeap(heap)) return nullptr;
    if (!registry().find(mem, nullptr)) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    void* block = registry().resize(mem, bytes, (flags & HEAP_ZERO_MEMORY) != 0,
                                    (flags & HEAP_REALLOC_IN_PLACE_ONLY) != 0);
    if (!block) platform::setLastError(ERROR_NOT_ENOUGH_MEMORY);
    return block;
}

BOOL WINAPI HeapFree(HANDLE heap, DWORD /*flags*/, LPVOID mem) {
    if (!checkHeap(heap)) return FALSE;
    if (!mem) return TRUE;
    if (!registry().release(mem)) return platform::fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

SIZE_T WINAPI HeapSize(HANDLE heap, DWORD /*flags*/, LPCVOID mem) {
    size_t bytes = 0;
    if (!checkHeap(heap)) return static_cast<SIZE_T>(-1);
    if (!registry().find(mem, &bytes)) {
        platform::setLastError(ERROR_INVALID_PARAMETER);
        return static_cast<SIZE_T>(-1);
    }
    return bytes;
}

BOOL WINAPI HeapValidate(HANDLE heap, DWORD /*flags*/, LPCVOID mem) {
    if (heap != kProcessHeap) return FALSE;
    // A null block asks about the whole heap, which the registry keeps consistent.
    return !mem || registry().find(mem, nullptr);
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
    return HeapAlloc(kProcessHeap, (flags & LMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, bytes);
}

HLOCAL WINAPI LocalFree(HLOCAL mem) {
    // Returns null on success, the block itself on failure.
    return HeapFree(kProcessHeap, 0, mem) ? nullptr : mem;
}

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    return HeapAlloc(kProcessHeap, (flags & GMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, bytes);
}

HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags) {
    return HeapReAlloc(kProcessHeap, (flags & GMEM_ZEROINIT) ? HEAP_ZERO_MEMORY : 0, mem, bytes);
}

HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    return HeapFree(kProcessHeap, 0, mem) ? nullptr : mem;
}

SIZE_T WINAPI GlobalSize(HGLOBAL mem) {
    SIZE_T bytes = HeapSize(kProcessHeap, 0, mem);
    return bytes == static_cast<SIZE_T>(-1) ? 0 : bytes;
}

LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    if (HeapValidate(kProcessHeap, 0, mem) && mem) return mem;
    platform::setLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    // Fixed blocks carry no lock count: Windows answers FALSE with no error.
    platform::setLastError(mem && HeapValidate(kProcessHeap, 0, mem) ? ERROR_SUCCESS
                                                                     : ERROR_INVALID_HANDLE);
    return FALSE;
}
