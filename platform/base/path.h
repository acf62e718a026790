// Path resolution shared by every call of the layer that takes a file name: backslashes become '/',
// and each component that does not exist as written is matched without regard to case against its
// folder's entries. A component that matches nothing is kept as written (a file about to be
// created), and so is everything after it.
#pragma once

#include <string>

namespace platform {

std::string resolvePath(const char* path);

// Lexically absolute form of a resolved path: joined to the current folder when relative, with
// "." and ".." components folded away.
std::string absolutePath(const std::string& path);

} // namespace platform
