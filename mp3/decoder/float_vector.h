// Eight floats as one value, so hot loops keep their sums in registers. GCC and Clang map it onto
// the widest vector unit the function is compiled for; elsewhere it is a plain array.
#pragma once

#include <cstring>

namespace vek::mp3::detail {

#if defined(__GNUC__) || defined(__clang__)
// The helpers below are always inlined, so the calling convention of a 32-byte vector (which
// differs with and without AVX) never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
#define VEK_MP3_INLINE [[gnu::always_inline]] inline
typedef float Float8 __attribute__((vector_size(32)));
#else
struct Float8 {
    float v[8];
    Float8& operator+=(const Float8& o) {
        for (int i = 0; i < 8; ++i)
            v[i] += o.v[i];
        return *this;
    }
    friend Float8 operator+(Float8 a, const Float8& b) {
        a += b;
        return a;
    }
    friend Float8 operator-(Float8 a, const Float8& b) {
        for (int i = 0; i < 8; ++i)
            a.v[i] -= b.v[i];
        return a;
    }
    friend Float8 operator*(const Float8& a, float c) {
        Float8 r;
        for (int i = 0; i < 8; ++i)
            r.v[i] = a.v[i] * c;
        return r;
    }
    friend Float8 operator*(const Float8& a, const Float8& b) {
        Float8 r;
        for (int i = 0; i < 8; ++i)
            r.v[i] = a.v[i] * b.v[i];
        return r;
    }
};
#define VEK_MP3_INLINE inline
#endif

VEK_MP3_INLINE Float8 Load8(const float* p) {
    Float8 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

VEK_MP3_INLINE void Store8(float* p, const Float8& v) {
    std::memcpy(p, &v, sizeof v);
}

// Lanes picked from two vectors: indices 0-7 name a's lanes, 8-15 b's.
#if defined(__GNUC__) || defined(__clang__)
template <int... I>
VEK_MP3_INLINE Float8 Pick8(const Float8& a, const Float8& b) {
    static_assert(sizeof...(I) == 8);
    return __builtin_shufflevector(a, b, I...);
}
#else
template <int... I>
inline Float8 Pick8(const Float8& a, const Float8& b) {
    static_assert(sizeof...(I) == 8);
    float all[16];
    std::memcpy(all, a.v, sizeof a.v);
    std::memcpy(all + 8, b.v, sizeof b.v);
    return Float8{{all[I]...}};
}
#endif

VEK_MP3_INLINE Float8 Zero8() {
    Float8 v;
    std::memset(&v, 0, sizeof v);
    return v;
}

} // namespace vek::mp3::detail
