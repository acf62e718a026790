// Forwarders that load their library on first call, like a lazy import library: one function per
// name, a few instructions that keep every argument where the caller put it. A forwarder jumps
// through its slot when the slot is filled, and otherwise through a common stub that saves the
// argument registers, asks the resolver of its set for the address (which loads the library and
// fills the slot), then jumps to it with the registers restored. Arguments on the stack, a hidden
// return pointer and the variadic register count all pass untouched.
//
// A set named PREFIX is made in one file: VEK_LAZY_FORWARD_SET(PREFIX, names, lookup, missing)
// once, for its slots (PREFIX_slots, one per forwarder, filled by the resolver), its resolver
// (PREFIX_resolve) and its common stub; then VEK_LAZY_FORWARD(PREFIX, index, name) per function.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(__x86_64__) || !defined(__ELF__)
#error "The lazy forwarders are written for x86-64 ELF"
#endif

namespace platform {

// The path of `fileName` in the folder of the library that holds `address`: the build and an
// installation keep the libraries side by side. Just the name when that folder is unknown.
inline std::string besideLibraryOf(const void* address, const char* fileName) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return fileName;
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? fileName : path.substr(0, slash + 1) + fileName;
}

// Looks forwarder `index` up by its name and fills its slot. Slots are filled once per function,
// by whichever thread calls it first; an aligned pointer store, so a second thread sees either null
// (and resolves the same address again) or the whole address. A function that cannot be found
// ends the program: nothing sound can be returned without knowing the function's type.
inline void* lazyForwardResolve(void** slots, const char* const* names, unsigned index,
                                void* (*lookup)(const char* name), const char* missing) {
    void* target = lookup(names[index]);
    if (!target) {
        std::fprintf(stderr, "vek2: %s %s\n", names[index], missing);
        std::abort();
    }
    __atomic_store_n(&slots[index], target, __ATOMIC_RELEASE);
    return target;
}

} // namespace platform

// r11 holds the forwarder's index on entry. The frame keeps rsp 16-byte aligned for the call.
#define VEK_LAZY_FORWARD_STUB(prefix)                                                            \
    __asm__("    .text\n"                                                                        \
            "    .p2align 4\n"                                                                   \
            "    .type " #prefix "_lazy, @function\n" #prefix "_lazy:\n"                         \
            "    .cfi_startproc\n"                                                               \
            "    pushq %rbp\n"                                                                   \
            "    .cfi_def_cfa_offset 16\n"                                                       \
            "    .cfi_offset %rbp, -16\n"                                                        \
            "    movq %rsp, %rbp\n"                                                              \
            "    .cfi_def_cfa_register %rbp\n"                                                   \
            "    pushq %rdi\n"                                                                   \
            "    pushq %rsi\n"                                                                   \
            "    pushq %rdx\n"                                                                   \
            "    pushq %rcx\n"                                                                   \
            "    pushq %r8\n"                                                                    \
            "    pushq %r9\n"                                                                    \
            "    pushq %rax\n"                                                                   \
            "    subq $136, %rsp\n"                                                              \
            "    movdqa %xmm0, 0(%rsp)\n"                                                        \
            "    movdqa %xmm1, 16(%rsp)\n"                                                       \
            "    movdqa %xmm2, 32(%rsp)\n"                                                       \
            "    movdqa %xmm3, 48(%rsp)\n"                                                       \
            "    movdqa %xmm4, 64(%rsp)\n"                                                       \
            "    movdqa %xmm5, 80(%rsp)\n"                                                       \
            "    movdqa %xmm6, 96(%rsp)\n"                                                       \
            "    movdqa %xmm7, 112(%rsp)\n"                                                      \
            "    movl %r11d, %edi\n"                                                             \
            "    call " #prefix "_resolve\n"                                                     \
            "    movq %rax, %r11\n"                                                              \
            "    movdqa 0(%rsp), %xmm0\n"                                                        \
            "    movdqa 16(%rsp), %xmm1\n"                                                       \
            "    movdqa 32(%rsp), %xmm2\n"                                                       \
            "    movdqa 48(%rsp), %xmm3\n"                                                       \
            "    movdqa 64(%rsp), %xmm4\n"                                                       \
            "    movdqa 80(%rsp), %xmm5\n"                                                       \
            "    movdqa 96(%rsp), %xmm6\n"                                                       \
            "    movdqa 112(%rsp), %xmm7\n"                                                      \
            "    addq $136, %rsp\n"                                                              \
            "    popq %rax\n"                                                                    \
            "    popq %r9\n"                                                                     \
            "    popq %r8\n"                                                                     \
            "    popq %rcx\n"                                                                    \
            "    popq %rdx\n"                                                                    \
            "    popq %rsi\n"                                                                    \
            "    popq %rdi\n"                                                                    \
            "    popq %rbp\n"                                                                    \
            "    .cfi_def_cfa %rsp, 8\n"                                                         \
            "    jmp *%r11\n"                                                                    \
            "    .cfi_endproc\n"                                                                 \
            "    .size " #prefix "_lazy, .-" #prefix "_lazy\n")

#define VEK_LAZY_FORWARD(prefix, index, name)                                                    \
    __asm__("    .text\n"                                                                        \
            "    .globl " #name "\n"                                                             \
            "    .type " #name ", @function\n"                                                   \
            "    .p2align 4\n" #name ":\n"                                                       \
            "    .cfi_startproc\n"                                                               \
            "    movq " #prefix "_slots+8*" #index "(%rip), %r11\n"                              \
            "    testq %r11, %r11\n"                                                             \
            "    jz 1f\n"                                                                        \
            "    jmp *%r11\n"                                                                    \
            "1:  movl $" #index ", %r11d\n"                                                      \
            "    jmp " #prefix "_lazy\n"                                                         \
            "    .cfi_endproc\n"                                                                 \
            "    .size " #name ", .-" #name "\n");

// The slots, resolver and stub of the set `prefix`: `names` is its null-ended array of function
// names in forwarder order, `lookup` finds a function by name, `missing` ends the message for one
// it cannot find.
#define VEK_LAZY_FORWARD_SET(prefix, names, lookup, missing)                                     \
    extern "C" __attribute__((visibility("hidden"))) void*                                      \
        prefix##_slots[sizeof names / sizeof names[0]];                                          \
    void* prefix##_slots[sizeof names / sizeof names[0]];                                        \
    extern "C" __attribute__((visibility("hidden"), used)) void* prefix##_resolve(               \
        unsigned index) {                                                                        \
        return platform::lazyForwardResolve(prefix##_slots, names, index, lookup, missing);      \
    }                                                                                            \
    VEK_LAZY_FORWARD_STUB(prefix)
