// Forwarders for the visible half's C functions (ShowWindow, BitBlt, OpenClipboard...): one
// function of the same name here per function the half exports, listed at build time from its
// objects (ui_forwarders.inc), so programs link this library alone and the half loads on first
// call (see lazy_forwarders.h).
#include "lazy_forwarders.h"
#include "ui_library.h"

namespace {

const char* const kNames[] = {
#define VEK_UI_FORWARD(index, name) #name,
#include "ui_forwarders.inc"
#undef VEK_UI_FORWARD
    nullptr};

constexpr unsigned kCount = sizeof kNames / sizeof kNames[0] - 1;

} // namespace

extern "C" __attribute__((visibility("hidden"))) void* vek_ui_forward_slots[kCount + 1];
void* vek_ui_forward_slots[kCount + 1];

extern "C" __attribute__((visibility("hidden"), used)) void*
vek_ui_forward_resolve(unsigned index) {
    return platform::lazyForwardResolve(vek_ui_forward_slots, kNames, index,
                                        platform::uiLibrarySymbol,
                                        "is not available without the window library");
}

VEK_LAZY_FORWARD_STUB(vek_ui_forward);

#define VEK_UI_FORWARD(index, name) VEK_LAZY_FORWARD(vek_ui_forward, index, name)
#include "ui_forwarders.inc"
#undef VEK_UI_FORWARD
