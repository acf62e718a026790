// Decoding ICO and CUR files and choosing the image of a size.
#include "ui/gdi/dib_format.h"
#include "ui/gdi/image_file.h"

#include <QImage>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform::gdi {
namespace {

// The directory header is 6 bytes (reserved, type, count), and each entry that follows is 16.
constexpr size_t kDirBytes = 6;
constexpr size_t kEntryBytes = 16;

// Little-endian reads; callers check that the bytes lie inside the data first.
uint16_t read16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t read32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A directory entry that passed the bounds checks. The hotspot is filled only for cursors and
// bitCount only for icons.
struct Entry {
    int width;
    int height;
    int bitCount;
    int hotX;
    int hotY;
    size_t offset;
    size_t bytes;
};

// PNG-compressed images are told apart from DIB images by the standard PNG signature at their
// start.
bool isPng(const uint8_t* p, size_t n) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(p, kSignature, 8) == 0;
}

// Colour and mask from an image with alpha: half-transparent and clearer pixels are masked.
Icon* fromArgb(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    Icon* icon = newIcon(image.width(), image.height());
    if (icon == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Alpha of 128 or more becomes opaque colour with mask 0; anything clearer is black
            // with mask 1, so alpha 127 is masked.
            bool opaque = (line[x] >> 24) >= 128;
            icon->color.setPixel(x, y, opaque ? line[x] & 0xFFFFFF : 0);
            icon->mask.setRawPixel(x, y, opaque ? 0 : 1);
        }
    }
    return icon;
}

Icon* decodeDibImage(const uint8_t* p, size_t n) {
    DibDescription d;
    // Only uncompressed, bottom-up DIBs with an even height are accepted, because the height
    // covers both the colour image and the mask.
    if (!describeDib(p, n, DIB_RGB_COLORS, nullptr, d) || d.compression != BI_RGB ||
        d.layout.topDown || d.layout.height % 2 != 0) {
        return nullptr;
    }
    // The header counts both halves: the colour image, then the AND mask.
    Layout xorLayout = d.layout;
    xorLayout.height /= 2;
    Layout andLayout = xorLayout;
    andLayout.bitsPerPixel = 1;
    // Mask rows are 1 bit per pixel, padded to the DIB row stride.
    andLayout.stride = dibStride(andLayout.width, 1);
    size_t xorBytes = static_cast<size_t>(xorLayout.stride) * xorLayout.height;
    size_t andBytes = static_cast<size_t>(andLayout.stride) * andLayout.height;
    // The colour pixels must lie inside the entry; whether the mask also fits is checked
    // separately.
    if (d.headerBytes + xorBytes > n) {
        return nullptr;
    }
    Surface xorImage;
    // The surface views the entry's bytes in place; the pixels are only read here.
    xorImage.attach(xorLayout, const_cast<uint8_t*>(p + d.headerBytes));
    // Copies as many palette entries as both tables hold.
    for (size_t i = 0; i < xorImage.colors().size() && i < d.colors.size(); ++i) {
        xorImage.colors()[i] = d.colors[i];
    }
    bool haveMask = d.headerBytes + xorBytes + andBytes <= n;
    bool alpha = false;
    // A 32-bit image with any non-zero alpha byte is treated as ARGB and its mask comes from
    // alpha, ignoring the AND mask. If every alpha byte is 0, the AND mask decides.
    if (xorLayout.bitsPerPixel == 32) {
        for (int y = 0; y < xorImage.height() && !alpha; ++y) {
            for (int x = 0; x < xorImage.width() && !alpha; ++x) {
                alpha = (xorImage.rawPixel(x, y) >> 24) != 0;
            }
        }
    }
    // With no alpha and an incomplete AND mask, there is nothing to build the mask from.
    if (!haveMask && !alpha) {
        return nullptr;
    }
    if (alpha) {
        QImage image(xorImage.width(), xorImage.height(), QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                line[x] = xorImage.rawPixel(x, y);
            }
        }
        return fromArgb(image);
    }
    Surface andMask;
    andMask.attach(andLayout, const_cast<uint8_t*>(p + d.headerBytes + xorBytes));
    Icon* icon = newIcon(xorLayout.width, xorLayout.height);
    if (icon == nullptr) {
        return nullptr;
    }
    for (int y = 0; y < xorLayout.height; ++y) {
        for (int x = 0; x < xorLayout.width; ++x) {
            icon->color.setPixel(x, y, xorImage.pixel(x, y));
            // A mask bit of 1 marks a transparent pixel; it is copied unchanged.
            icon->mask.setRawPixel(x, y, andMask.rawPixel(x, y));
        }
    }
    return icon;
}

Icon* decodeImage(const std::vector<uint8_t>& data, const Entry& e) {
    const uint8_t* p = data.data() + e.offset;
    if (isPng(p, e.bytes)) {
        QImage image;
        if (!image.loadFromData(p, static_cast<int>(e.bytes), "PNG")) {
            return nullptr;
        }
        return fromArgb(image);
    }
    return decodeDibImage(p, e.bytes);
}

} // namespace

// Checks the header (reserved 0, type 1 for icons or 2 for cursors, a non-zero count, a directory
// that fits). It then keeps the entries that lie inside the file, decodes the closest one and
// scales it to the requested size.
Icon* decodeIconFile(const std::vector<uint8_t>& data, bool cursor, int width, int height) {
    if (data.size() < kDirBytes || read16(data.data()) != 0) {
        return nullptr;
    }
    int type = read16(data.data() + 2);
    int count = read16(data.data() + 4);
    if (type != (cursor ? 2 : 1) || count == 0 || kDirBytes + kEntryBytes * count > data.size()) {
        return nullptr;
    }
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) {
        const uint8_t* p = data.data() + kDirBytes + kEntryBytes * static_cast<size_t>(i);
        Entry e;
        // A zero size byte means 256.
        e.width = p[0] == 0 ? 256 : p[0];
        e.height = p[1] == 0 ? 256 : p[1];
        e.hotX = cursor ? read16(p + 4) : 0;
        e.hotY = cursor ? read16(p + 6) : 0;
        e.bitCount = cursor ? 0 : read16(p + 6);
        e.bytes = read32(p + 8);
        e.offset = read32(p + 12);
        // The bytes are compared with the space left after the offset rather than offset + bytes,
        // so the sum cannot wrap.
        if (e.offset >= data.size() || e.bytes > data.size() - e.offset || e.bytes < 8) {
            continue; // an entry pointing outside the file is skipped, not read
        }
        entries.push_back(e);
    }
    if (entries.empty()) {
        return nullptr;
    }
    // A requested size of zero or less takes, per dimension, the size of the first valid entry.
    if (width <= 0 || height <= 0) {
        width = width > 0 ? width : entries[0].width;
        height = height > 0 ? height : entries[0].height;
    }
    // Nearest size first, then the deepest colour.
    const Entry* best = nullptr;
    int bestScore = INT_MAX;
    for (const Entry& e : entries) {
        // Each pixel of size difference costs 64, so colour depth only separates entries of the
        // same size. Example: for 32x32, a 32x32 4-bit entry scores -4, a 32x32 32-bit entry -32,
        // and a 48x48 32-bit entry 2016. Cursors have bitCount 0, so the first of equally sized
        // entries wins.
        int score = (std::abs(e.width - width) + std::abs(e.height - height)) * 64 - e.bitCount;
        if (score < bestScore) {
            bestScore = score;
            best = &e;
        }
    }
    Icon* icon = decodeImage(data, *best);
    if (icon == nullptr) {
        return nullptr;
    }
    icon->isIcon = !cursor;
    icon->hotX = best->hotX;
    icon->hotY = best->hotY;
    // The hotspot scales in proportion: 16 on a 32-pixel image becomes 24 at 48. If resizing
    // fails, the decoded icon is still deleted and null is returned.
    if (icon->width() != width || icon->height() != height) {
        Icon* scaled = resizedIcon(*icon, width, height);
        if (scaled != nullptr) {
            scaled->hotX = icon->hotX * width / std::max(1, icon->width());
            scaled->hotY = icon->hotY * height / std::max(1, icon->height());
        }
        delete icon;
        icon = scaled;
    }
    return icon;
}

} // namespace platform::gdi
