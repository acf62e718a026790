// The layer's one conversion between the suite's 8-bit ("ANSI") strings and Unicode. The suite's
// text is in Windows-1252: Latin-1 plus the euro sign, typographic quotes, dashes, the
// trademark sign and a few letters in 0x80-0x9F. The five bytes the code page leaves undefined
// stand for the control characters of the same value, as Windows converts them, so every byte
// survives the way there and back.
#pragma once

#include <string>
#include <string_view>

namespace platform {

char16_t ansiToUnicode(unsigned char byte);
// The code page's byte for a character, or '?' when it has none.
char unicodeToAnsi(char16_t c);

// `length` < 0 converts up to the terminating zero; a null text converts to nothing.
std::u16string ansiToUtf16(const char* text, int length = -1);
std::string utf16ToAnsi(std::u16string_view text);

} // namespace platform
