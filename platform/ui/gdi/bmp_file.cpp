// Decoding BMP files, plain and run-length encoded.
#include "ui/gdi/dib_format.h"
#include "ui/gdi/image_file.h"

#include <cstring>

namespace platform::gdi {
namespace {

constexpr size_t kFileHeaderBytes = 14;
// A run-length encoded file of a few bytes may name a picture of any size; one with more pixels
// than this is refused before memory is taken for it.
constexpr uint64_t kMaxFilePixels = 64ull << 20;

uint32_t read32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool blackAndWhite(const DibDescription& d) {
    return d.layout.bitsPerPixel == 1 && d.colors.size() == 2 &&
           ((d.colors[0] == 0 && d.colors[1] == 0xFFFFFF) ||
            (d.colors[0] == 0xFFFFFF && d.colors[1] == 0));
}

// Decodes the pixels into a DIB-layout surface of the file's own depth.
bool decodePixels(const std::vector<uint8_t>& data, size_t offset, const DibDescription& d,
                  Surface& out) {
    if (!out.allocate(d.layout)) {
        return false;
    }
    auto& colors = out.colors();
    for (size_t i = 0; i < colors.size() && i < d.colors.size(); ++i) {
        colors[i] = d.colors[i];
    }
    size_t available = data.size() - offset;
    if (d.compression == BI_RLE8 || d.compression == BI_RLE4) {
        size_t size = d.imageBytes > 0 && d.imageBytes < available ? d.imageBytes : available;
        return decodeRle(data.data() + offset, size, d.compression == BI_RLE4, out);
    }
    if (out.byteSize() > available) {
        return false; // truncated
    }
    std::memcpy(out.bits(), data.data() + offset, out.byteSize());
    return true;
}

} // namespace

Bitmap* decodeBmpFile(const std::vector<uint8_t>& data, bool dibSection) {
    if (data.size() < kFileHeaderBytes + 12 || data[0] != 'B' || data[1] != 'M') {
        return nullptr;
    }
    DibDescription d;
    if (!describeDib(data.data() + kFileHeaderBytes, data.size() - kFileHeaderBytes, DIB_RGB_COLORS,
                     nullptr, d)) {
        return nullptr;
    }
    if (uint64_t(d.layout.width) * uint64_t(d.layout.height) > kMaxFilePixels) {
        return nullptr;
    }
    size_t offset = read32(data.data() + 10);
    if (offset < kFileHeaderBytes + d.headerBytes || offset >= data.size()) {
        offset = kFileHeaderBytes + d.headerBytes; // writers that leave the offset wrong
    }
    if (offset >= data.size()) {
        return nullptr;
    }
    auto* bitmap = new Bitmap();
    if (!decodePixels(data, offset, d, bitmap->surface)) {
        delete bitmap;
        return nullptr;
    }
    if (dibSection) {
        bitmap->dibSection = true;
        bitmap->compression = d.compression == BI_BITFIELDS ? BI_BITFIELDS : BI_RGB;
        return bitmap;
    }
    // A device bitmap: monochrome for black-and-white files, otherwise the display's format.
    Bitmap* device = newBitmap(d.layout.width, d.layout.height, blackAndWhite(d) ? 1 : 32);
    if (device != nullptr) {
        std::vector<uint32_t> row(static_cast<size_t>(d.layout.width));
        for (int y = 0; y < d.layout.height; ++y) {
            bitmap->surface.readRow(y, 0, d.layout.width, row.data());
            device->surface.writeRow(y, 0, d.layout.width, row.data());
        }
    }
    delete bitmap;
    return device;
}

} // namespace platform::gdi
