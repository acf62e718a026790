// Text fields of wire records are fixed arrays that a peer may fill to the last byte. These read
// them without running past the end and terminate them in place before anything else uses them.
#pragma once

#include <stddef.h>
#include <string.h>

#include <string>
#include <string_view>

namespace vekproto {

template <size_t N>
std::string_view fieldText(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

// Cuts the field at its last byte so that it is always terminated; returns its text.
template <size_t N>
std::string_view fieldTerminate(char (&field)[N]) {
    field[N - 1] = 0;
    return fieldText(field);
}

// Copies text into a field, cut to fit, zero-padded.
template <size_t N>
void fieldSet(char (&field)[N], std::string_view text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    memset(field, 0, N);
    memcpy(field, text.data(), n);
}

} // namespace vekproto
