// Handing a hook's text back to a test's buffer, cut to fit and always terminated.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace vektest_hooks {

inline void copyOut(const std::string& from, LPSTR to, int size) {
    if (!to || size <= 0) return;
    size_t count = std::min(from.size(), static_cast<size_t>(size - 1));
    std::memcpy(to, from.data(), count);
    to[count] = '\0';
}

} // namespace vektest_hooks
