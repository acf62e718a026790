// How a fuzz target reports a broken promise: a trap the fuzzer catches at the very spot, or
// where the compiler has none, an abort.
#pragma once

#if defined(__has_builtin)
#if __has_builtin(__builtin_trap)
#define VEK_FUZZ_FAIL() __builtin_trap()
#endif
#endif

#if !defined(VEK_FUZZ_FAIL)
#include <stdlib.h>
#define VEK_FUZZ_FAIL() abort()
#endif
