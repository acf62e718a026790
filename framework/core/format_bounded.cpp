// Bounded printf-style formatting for every text the framework core builds from a caller's format.
#include "errortext.h"

#include <stdio.h>

namespace vek {

void formatText(char* out, size_t size, LPCSTR format, va_list args) {
    if (size == 0)
        return;
    // Longer texts are cut at the limit; a format the C library rejects gives an empty text.
    if (!format || vsnprintf(out, size, format, args) < 0)
        out[0] = '\0';
}

} // namespace vek
