// Hot loops are written as plain arrays the compiler vectorises; on x86-64 with GCC they are also
// compiled for AVX with fused multiply-add, and the loader picks that copy once, at start-up, when
// the processor has FMA (every AVX2 processor does). The sums of products are the filter bank's
// whole cost, and a fused multiply-add halves their instructions. Clang (used here for the
// sanitizer and fuzzing builds only) refuses the AVX vector types in the default copy, so it
// builds the plain loops alone, as do the AddressSanitizer builds.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_ADDRESS__)
#define VEK_MP3_VECTORISED __attribute__((target_clones("fma", "default")))
#else
#define VEK_MP3_VECTORISED
#endif
