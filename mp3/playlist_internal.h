// Pieces the play-list's source files share; not part of the library's interface.
#pragma once

#include <cstddef>

#include "vekmp3.h"

namespace vek::mp3 {

// True when text[0..length) ends with suffix (given in lower case), compared without case.
bool EndsWithNoCase(const char* text, size_t length, const char* suffix);
// Inserts a copy of path[0..length) at pos (0..count), creating the list on first use.
bool PlayListInsert(PVEK_PLAYLIST pl, const char* path, size_t length, int pos);

} // namespace vek::mp3
