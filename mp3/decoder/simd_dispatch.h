// Hot loops are written as plain arrays the compiler vectorises; on x86-64 with GCC or Clang they
// are also compiled for AVX2 and the faster copy is picked when the processor has it.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(__SANITIZE_ADDRESS__)
#define VEK_MP3_VECTORISED __attribute__((target_clones("avx2", "default")))
#else
#define VEK_MP3_VECTORISED
#endif
