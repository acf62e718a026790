// The visible half linked into the same program as the core (the layer's tests of its internals
// link both halves whole): it is always there and nothing is loaded.
#include "ui_library.h"

namespace platform {

bool loadUiLibrary() {
    return true;
}

bool uiLibraryLoaded() {
    return true;
}

// Only the forwarders look functions up, and a program with both halves linked in has none.
void* uiLibrarySymbol(const char*) {
    return nullptr;
}

} // namespace platform
