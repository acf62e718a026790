// Windows-1252 to Unicode and back, for every ANSI entry point.
#include "ui/text_codec.h"

#include <cstring>

namespace platform {
namespace {

// 0x80-0x9F; the rest of the code page is Latin-1.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

bool inHighRange(unsigned value) {
    return value >= 0x80 && value <= 0x9F;
}

} // namespace

char16_t ansiToUnicode(unsigned char byte) {
    return inHighRange(byte) ? kHigh[byte - 0x80] : char16_t{byte};
}

char unicodeToAnsi(char16_t c) {
    if (c < 0x100 && !inHighRange(c)) {
        return static_cast<char>(c);
    }
    for (unsigned i = 0; i < 32; ++i) {
        if (kHigh[i] == c) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

std::u16string ansiToUtf16(const char* text, int length) {
    if (text == nullptr) {
        return {};
    }
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    std::u16string out(n, u'\0');
    for (size_t i = 0; i < n; ++i) {
        out[i] = ansiToUnicode(static_cast<unsigned char>(text[i]));
    }
    return out;
}

std::string utf16ToAnsi(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A character beyond the first plane takes two units and is one unknown character.
        bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() &&
                    text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
        if (pair) {
            ++i;
        }
        out.push_back(pair ? '?' : unicodeToAnsi(text[i]));
    }
    return out;
}

} // namespace platform
