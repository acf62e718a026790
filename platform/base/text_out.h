// Handing a text back into a caller's buffer the way Windows' text getters do with a short buffer:
// cut to fit and always terminated.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {

// Copies as much of `text` as fits before the terminating zero into `buffer`, an array of `size`
// chars, and returns how many chars it copied (the zero not counted). A null buffer, or a size of
// zero or less, is left alone and gets 0.
template <typename Size> size_t copyTextOut(std::string_view text, char* buffer, Size size) {
    if (!buffer || std::cmp_less_equal(size, 0)) return 0;
    size_t count = std::min(text.size(), static_cast<size_t>(size) - 1);
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

} // namespace platform
