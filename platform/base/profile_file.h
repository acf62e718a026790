// Reading and rewriting the INI file a profile call names. Names go through the layer's path
// resolver. A rewrite happens under a lock on the file's folder (so writers in several processes
// take turns) and replaces the file in one step: a reader sees the old file or the new one, and a
// crash mid-write leaves the old one.
#pragma once

#include "profile_document.h"

#include <windef.h>

#include <functional>

namespace platform::profile {

// Parses the file. When it cannot be read, sets the last error and returns false with an empty
// document (a missing file is ERROR_FILE_NOT_FOUND).
bool load(const char* fileName, Document& document);

// Loads the file (a missing one reads as empty), runs edit on it and, when edit reports a change,
// writes the result back. FALSE with the last error set when the file cannot be read or written.
BOOL update(const char* fileName, const std::function<bool(Document&)>& edit);

} // namespace platform::profile
