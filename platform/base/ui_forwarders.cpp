// Forwarders for the visible half's C functions (ShowWindow, BitBlt, OpenClipboard...): one
// function of the same name here per function the half exports, listed at build time from its
// objects (ui_forwarders.inc), so programs link this library alone and the half loads on first
// call, like a lazy import library.
//
// A forwarder does not know its function's signature, so it is a few instructions that keep every
// argument where the caller put it: it jumps through its slot when the slot is filled, and
// otherwise through a common stub that saves the argument registers, looks the function up
// (loading the half) and fills the slot, then jumps to it with the registers restored. Arguments on
// the stack, a hidden return pointer and the variadic register count all pass untouched.
#include "ui_library.h"

#include <cstdio>
#include <cstdlib>

#if !defined(__x86_64__) || !defined(__ELF__)
#error "The forwarders to the visible half are written for x86-64 ELF"
#endif

namespace {

const char* const kNames[] = {
#define VEK_UI_FORWARD(index, name) #name,
#include "ui_forwarders.inc"
#undef VEK_UI_FORWARD
    nullptr};

constexpr unsigned kCount = sizeof kNames / sizeof kNames[0] - 1;

} // namespace

// Filled once per function, by whichever thread calls it first; an aligned pointer store, so a
// second thread sees either null (and resolves the same address again) or the whole address.
extern "C" __attribute__((visibility("hidden"))) void* vek_ui_forward_slots[kCount + 1];
void* vek_ui_forward_slots[kCount + 1];

extern "C" __attribute__((visibility("hidden"), used)) void* vek_ui_forward_resolve(unsigned index) {
    void* target = platform::uiLibrarySymbol(kNames[index]);
    if (!target) {
        // Nothing sound can be returned without knowing the function's type.
        std::fprintf(stderr, "vek2: %s is not available without the window library\n", kNames[index]);
        std::abort();
    }
    __atomic_store_n(&vek_ui_forward_slots[index], target, __ATOMIC_RELEASE);
    return target;
}

// r11 holds the forwarder's index on entry. The frame keeps rsp 16-byte aligned for the call.
__asm__(R"(
    .text
    .p2align 4
    .type vek_ui_forward_lazy, @function
vek_ui_forward_lazy:
    .cfi_startproc
    pushq %rbp
    .cfi_def_cfa_offset 16
    .cfi_offset %rbp, -16
    movq %rsp, %rbp
    .cfi_def_cfa_register %rbp
    pushq %rdi
    pushq %rsi
    pushq %rdx
    pushq %rcx
    pushq %r8
    pushq %r9
    pushq %rax
    subq $136, %rsp
    movdqa %xmm0, 0(%rsp)
    movdqa %xmm1, 16(%rsp)
    movdqa %xmm2, 32(%rsp)
    movdqa %xmm3, 48(%rsp)
    movdqa %xmm4, 64(%rsp)
    movdqa %xmm5, 80(%rsp)
    movdqa %xmm6, 96(%rsp)
    movdqa %xmm7, 112(%rsp)
    movl %r11d, %edi
    call vek_ui_forward_resolve
    movq %rax, %r11
    movdqa 0(%rsp), %xmm0
    movdqa 16(%rsp), %xmm1
    movdqa 32(%rsp), %xmm2
    movdqa 48(%rsp), %xmm3
    movdqa 64(%rsp), %xmm4
    movdqa 80(%rsp), %xmm5
    movdqa 96(%rsp), %xmm6
    movdqa 112(%rsp), %xmm7
    addq $136, %rsp
    popq %rax
    popq %r9
    popq %r8
    popq %rcx
    popq %rdx
    popq %rsi
    popq %rdi
    popq %rbp
    .cfi_def_cfa %rsp, 8
    jmp *%r11
    .cfi_endproc
    .size vek_ui_forward_lazy, .-vek_ui_forward_lazy
)");

#define VEK_UI_FORWARD(index, name)                                                              \
    __asm__("    .text\n"                                                                        \
            "    .globl " #name "\n"                                                             \
            "    .type " #name ", @function\n"                                                   \
            "    .p2align 4\n" #name ":\n"                                                       \
            "    .cfi_startproc\n"                                                               \
            "    movq vek_ui_forward_slots+8*" #index "(%rip), %r11\n"                           \
            "    testq %r11, %r11\n"                                                             \
            "    jz 1f\n"                                                                        \
            "    jmp *%r11\n"                                                                    \
            "1:  movl $" #index ", %r11d\n"                                                      \
            "    jmp vek_ui_forward_lazy\n"                                                      \
            "    .cfi_endproc\n"                                                                 \
            "    .size " #name ", .-" #name "\n");
#include "ui_forwarders.inc"
#undef VEK_UI_FORWARD
