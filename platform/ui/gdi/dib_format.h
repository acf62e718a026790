// Reading the description of a device-independent bitmap (BITMAPINFO or BITMAPCOREINFO): its
// layout, colour table and compression, and decoding the run-length compressed kinds.
#pragma once

#include "ui/gdi/dc.h"
#include "ui/gdi/surface.h"

#include <wingdi.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi {

struct DibDescription {
    Layout layout;
    std::vector<uint32_t> colors;
    DWORD compression = BI_RGB;
    size_t headerBytes = 0; // header, masks and colour table
    size_t imageBytes = 0;  // as the header states it (compressed data size for RLE)
};

// `available` bounds how many bytes of the description may be read (SIZE_MAX when the caller's
// memory is trusted). `dc` resolves DIB_PAL_COLORS tables; it may be null.
bool describeDib(const void* info, size_t available, UINT usage, const DeviceContext* dc,
                 DibDescription& out);

// Bytes of pixel data an uncompressed DIB of this layout occupies.
size_t dibImageBytes(const Layout& layout);

// Decodes RLE8 or RLE4 data into `out`, which must already hold a zeroed surface of the image's
// size and depth. Runs that leave the image are cut off; false on a malformed stream.
bool decodeRle(const uint8_t* data, size_t size, bool rle4, Surface& out);

// The table GetDIBits reports for a depth when the bitmap has none of its own.
std::vector<uint32_t> defaultColorTable(int bitsPerPixel);

} // namespace platform::gdi
