// Comparing names without regard to case (internal to the framework).
#pragma once

namespace vek {

// Equality of two texts without regard to ASCII case. Other bytes compare as they stand, so the
// answer never depends on the C library's locale.
inline bool sameText(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    while (*a && lower((unsigned char)*a) == lower((unsigned char)*b)) {
        a++;
        b++;
    }
    return lower((unsigned char)*a) == lower((unsigned char)*b);
}

} // namespace vek
