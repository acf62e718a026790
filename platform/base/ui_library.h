// The visible half of the layer (windows, GDI, dialogs, clipboard...) lives in libplatform-qt.so,
// beside this library, and is loaded on the first call that needs it: the first window that is not
// message-only, a message box really shown, or any call into that half through its forwarders
// (ui_forwarders.cpp). Loading runs its start-up code, which installs the window hooks
// (window_record.h) and the real message box. A program that never needs it never loads Qt.
#pragma once

namespace platform {

// Loads the visible half once, on whichever thread asks first; true when it is there. Call without
// the kernel lock: loading runs the half's start-up code, which takes it. A failure is told once on
// standard error and leaves the layer as it is without a screen.
bool loadUiLibrary();

// Whether the visible half is in the process, without loading it.
bool uiLibraryLoaded();

// The address of a function of the visible half, loading it first; null when either is missing.
void* uiLibrarySymbol(const char* name);

} // namespace platform
