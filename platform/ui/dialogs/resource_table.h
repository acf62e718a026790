// The compiled-in resources of every module, by module, type and numeric id.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace platform::dialogs {

// The bytes of a resource; false when the module has none of that type and name. `module` NULL
// is the program.
bool resourceBytes(HMODULE module, LPCSTR type, LPCSTR name, const uint8_t** data, size_t* size);

} // namespace platform::dialogs
