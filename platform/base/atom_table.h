// The process's table of registered names: window messages, class names and clipboard formats get
// numbers from 0xC000 up, the same number for the same name whatever its case.
#pragma once

#include <windef.h>

#include <string>

namespace platform {

// Returns the name's atom, adding it on first use; 0 when the table is full or the name is empty
// or too long.
ATOM atomAdd(const char* name);
// Returns the name's atom, or 0 when it was never added.
ATOM atomFind(const char* name);
// The name of an atom added here; false for any other number.
bool atomName(ATOM atom, std::string* name);

} // namespace platform
