// Decoders for the image files LoadImage reads: BMP (1, 4, 8, 16, 24 and 32 bits, RLE8, RLE4,
// bit fields) and ICO/CUR (BMP or PNG images inside). Every length and offset is checked against
// the data, so broken or truncated files fail without reading past their end.
#pragma once

#include "ui/gdi/bitmap.h"
#include "ui/gdi/icon.h"

#include <cstdint>
#include <vector>

namespace platform::gdi {

// A DIB section, or a device bitmap (monochrome when the file is black and white).
Bitmap* decodeBmpFile(const std::vector<uint8_t>& data, bool dibSection);

// Picks the image whose size is nearest (width, height) (0 = the first image's own size) and
// scales it to that size. `cursor` requires a cursor file, and the other way round.
Icon* decodeIconFile(const std::vector<uint8_t>& data, bool cursor, int width, int height);

} // namespace platform::gdi
