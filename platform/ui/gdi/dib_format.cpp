// The DIB layouts: header checks, colour tables and pixel conversion.
#include "ui/gdi/dib_format.h"

#include <cstring>
#include <cstdlib>

namespace platform::gdi {
namespace {

// Copies the bytes out, so unaligned header fields are read without alignment faults, in host byte
// order.
template <typename T> T readAt(const uint8_t* p, size_t offset) {
    T value;
    std::memcpy(&value, p + offset, sizeof(T));
    return value;
}

bool validDepth(int bpp) {
    return bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
}

// Colour entries are stored as blue, green, red. Only the first three bytes are read, so this
// serves both 3-byte and 4-byte entries and returns 0xRRGGBB.
uint32_t rgbOfQuad(const uint8_t* q) {
    return (uint32_t{q[2]} << 16) | (uint32_t{q[1]} << 8) | q[0];
}

} // namespace

// dibStride rounds each row up to a DWORD. The product is computed in size_t.
size_t dibImageBytes(const Layout& layout) {
    return static_cast<size_t>(dibStride(layout.width, layout.bitsPerPixel)) * layout.height;
}

// Accepts a 12-byte core header (16-bit fields, 3-byte colour entries, always bottom-up) or a
// header of 40 bytes or more (signed height, where negative means top-down). On success it fills
// in the layout and masks, the colours resolved to RGB, and headerBytes, the offset just past the
// header and colour table.
bool describeDib(const void* info, size_t available, UINT usage, const DeviceContext* dc,
                 DibDescription& out) {
    const auto* p = static_cast<const uint8_t*>(info);
    if (p == nullptr || available < 12) {
        return false;
    }
    out = DibDescription();
    uint32_t size = readAt<uint32_t>(p, 0);
    int colorBytes = 4;
    int colorCount = 0;
    if (size == 12) {
        out.layout.width = readAt<uint16_t>(p, 4);
        out.layout.height = readAt<uint16_t>(p, 6);
        out.layout.bitsPerPixel = readAt<uint16_t>(p, 10);
        out.layout.topDown = false;
        colorBytes = 3;
        // Core headers always carry a full 2^bpp table.
        colorCount = out.layout.bitsPerPixel <= 8 ? 1 << out.layout.bitsPerPixel : 0;
    } else if (size >= 40 && size <= available) {
        int32_t height = readAt<int32_t>(p, 8);
        out.layout.width = readAt<int32_t>(p, 4);
        out.layout.topDown = height < 0;
        // INT32_MIN would overflow std::abs, so it becomes 0, which the size check below rejects.
        out.layout.height = height == INT32_MIN ? 0 : std::abs(height);
        out.layout.bitsPerPixel = readAt<uint16_t>(p, 14);
        out.compression = readAt<uint32_t>(p, 16);
        out.imageBytes = readAt<uint32_t>(p, 20);
        uint32_t used = readAt<uint32_t>(p, 32);
        if (out.layout.bitsPerPixel <= 8) {
            // A biClrUsed of 0, or one larger than 2^bpp, means a full table. 8 bpp with 20 used
            // gives 20 entries.
            uint32_t max = 1u << std::min(out.layout.bitsPerPixel, 8);
            colorCount = static_cast<int>(used == 0 || used > max ? max : used);
        }
    } else {
        return false;
    }
    const int bpp = out.layout.bitsPerPixel;
    if (!validDepth(bpp) || out.layout.width <= 0 || out.layout.height <= 0 ||
        out.layout.width > 65536 || out.layout.height > 65536) {
        return false;
    }
    switch (out.compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        // RLE is accepted only for bottom-up DIBs of the matching depth.
        if (bpp != 8 || out.layout.topDown) {
            return false;
        }
        break;
    case BI_RLE4:
        if (bpp != 4 || out.layout.topDown) {
            return false;
        }
        break;
    case BI_BITFIELDS:
        if (bpp != 16 && bpp != 32) {
            return false;
        }
        break;
    default:
        return false;
    }
    out.layout.stride = dibStride(out.layout.width, bpp);
    size_t offset = size;
    if (out.compression == BI_BITFIELDS) {
        // Version 4 and 5 headers carry the masks inside; the plain one puts them after it.
        size_t masksAt = size >= 52 ? 40 : size;
        if (masksAt + 12 > available) {
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            out.layout.masks[i] = readAt<uint32_t>(p, masksAt + 4 * static_cast<size_t>(i));
        }
        // Masks that sit after a plain header push the colour table back 12 bytes.
        offset = size >= 52 ? size : size + 12;
    }
    // With DIB_PAL_COLORS, each entry is a 16-bit palette index, resolved through the DC's palette
    // or through a fresh DeviceContext's default palette.
    size_t entryBytes = usage == DIB_PAL_COLORS ? 2 : static_cast<size_t>(colorBytes);
    size_t tableBytes = entryBytes * static_cast<size_t>(colorCount);
    if (offset + tableBytes > available) {
        return false;
    }
    for (int i = 0; i < colorCount; ++i) {
        const uint8_t* entry = p + offset + entryBytes * static_cast<size_t>(i);
        if (usage == DIB_PAL_COLORS) {
            uint16_t index = readAt<uint16_t>(entry, 0);
            out.colors.push_back(dc != nullptr ? dc->rgb(PALETTEINDEX(index))
                                               : DeviceContext().rgb(PALETTEINDEX(index)));
        } else {
            out.colors.push_back(rgbOfQuad(entry));
        }
    }
    out.headerBytes = offset + tableBytes;
    return true;
}

// Lines are counted from the bottom and written to row height-1-line. `put` drops pixels past the
// width or height but still advances x. The decode fails only when a delta or an absolute run
// would read past `size`.
bool decodeRle(const uint8_t* data, size_t size, bool rle4, Surface& out) {
    const int width = out.width();
    const int height = out.height();
    int x = 0;
    int line = 0; // counted from the bottom
    size_t i = 0;
    auto put = [&](uint32_t value) {
        if (x < width && line < height) {
            out.setRawPixel(x, height - 1 - line, value);
        }
        ++x;
    };
    while (i + 1 < size) {
        uint8_t count = data[i];
        uint8_t value = data[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k) {
                // RLE4 runs alternate between the high and low nibble. Count 5 with value 0x12
                // gives 1, 2, 1, 2, 1.
                put(rle4 ? ((k & 1) ? (value & 0x0F) : (value >> 4)) : value);
            }
            continue;
        }
        switch (value) {
        case 0: // end of line
            x = 0;
            ++line;
            break;
        case 1: // end of bitmap
            return true;
        case 2: // delta
            if (i + 2 > size) {
                return false;
            }
            x += data[i];
            line += data[i + 1];
            i += 2;
            break;
        default: { // absolute run, padded to 16 bits
            // An RLE4 run of 3 pixels takes 2 bytes and an RLE8 run of 3 takes 3. Both are padded
            // to an even byte count, so i advances by 2 or by 4.
            size_t bytes = rle4 ? (static_cast<size_t>(value) + 1) / 2 : value;
            if (i + bytes > size) {
                return false;
            }
            for (int k = 0; k < value; ++k) {
                uint8_t b = data[i + (rle4 ? static_cast<size_t>(k / 2) : static_cast<size_t>(k))];
                put(rle4 ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            i += (bytes + 1) & ~size_t{1};
            break;
        }
        }
        // Moving past the last line ends the decode successfully.
        if (line > height) {
            return true;
        }
    }
    // A stream without its end marker still yields what it described.
    return true;
}

// Returns 2 entries for 1 bpp and 16 for 4 bpp. Any other depth gets 256 entries: 16 VGA colours,
// then 216 cube colours in steps of 51, then 24 greys running from 8 to 238 in steps of 10.
std::vector<uint32_t> defaultColorTable(int bitsPerPixel) {
    if (bitsPerPixel == 1) {
        return {0x000000, 0xFFFFFF};
    }
    static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (bitsPerPixel == 4) {
        return std::vector<uint32_t>(kVga, kVga + 16);
    }
    // Eight bits: the VGA colours, a 6x6x6 colour cube and a grey ramp.
    std::vector<uint32_t> table(kVga, kVga + 16);
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                table.push_back(static_cast<uint32_t>((r * 51) << 16 | (g * 51) << 8 | b * 51));
            }
        }
    }
    for (int i = 0; table.size() < 256; ++i) {
        uint32_t v = static_cast<uint32_t>(8 + i * 10) & 0xFF;
        table.push_back(v << 16 | v << 8 | v);
    }
    return table;
}

} // namespace platform::gdi
