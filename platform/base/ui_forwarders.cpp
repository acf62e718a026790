// Forwarders for the visible half's C functions (ShowWindow, BitBlt, OpenClipboard...): one
// function of the same name here per function the half exports, listed at build time from its
// objects (ui_forwarders.inc), so programs link this library alone and the half loads on first
// call (see lazy_forwarders.h).
#include "lazy_forwarders.h"
#include "ui_library.h"

namespace {

const char* const kNames[] = {
#define VEK_FORWARD_C_FUNCTION(index, name) #name,
#include "ui_forwarders.inc"
#undef VEK_FORWARD_C_FUNCTION
    nullptr};

} // namespace

VEK_LAZY_FORWARD_SET(vek_ui_forward, kNames, platform::uiLibrarySymbol,
                     "is not available without the window library");

#define VEK_FORWARD_C_FUNCTION(index, name) VEK_LAZY_FORWARD(vek_ui_forward, index, name)
#include "ui_forwarders.inc"
#undef VEK_FORWARD_C_FUNCTION
