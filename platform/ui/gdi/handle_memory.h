// Objects whose addresses serve as handles (DCs, GDI objects, icons, image lists). Their memory is
// not handed out again until many later deletions, so a stale handle kept by a caller (a second
// DeleteObject, a late draw through a deleted DC) names nothing rather than the next object made,
// and fails as a dead handle should.
#pragma once

#include <cstddef>

namespace platform::gdi {

struct HandleMemory {
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;
};

} // namespace platform::gdi
