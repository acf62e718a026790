// Pixel surfaces of every depth and their channel conversions.
#include "ui/gdi/surface.h"

#include <QImage>

#include <bit>
#include <cstring>
#include <limits>

namespace platform::gdi {
namespace {

constexpr uint32_t kDefaultMasks16[3] = {0x7C00, 0x03E0, 0x001F};
constexpr uint32_t kDefaultMasks32[3] = {0xFF0000, 0x00FF00, 0x0000FF};
// Cap on width times height; allocate refuses anything larger.
constexpr int64_t kMaxPixels = 1 << 28;

// Widens an n-bit channel to 8 bits by repeating its top bits, so that full scale stays full.
uint32_t widen(uint32_t value, int bits) {
    if (bits >= 8) {
        return value >> (bits - 8);
    }
    uint32_t out = value << (8 - bits);
    for (int shift = bits; shift < 8; shift += bits) {
        out |= out >> shift;
    }
    return out & 0xFF;
}

uint32_t extract(uint32_t raw, uint32_t mask, int shift, int bits) {
    return bits == 0 ? 0 : widen((raw & mask) >> shift, bits);
}

// Keeps only the top bits of the 8-bit channel. For example, 255 into a 5-bit field becomes 255 >>
// 3 = 31, then it is shifted into place and clipped to the mask.
uint32_t insert(uint32_t channel, uint32_t mask, int shift, int bits) {
    if (bits == 0) {
        return 0;
    }
    uint32_t value = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (value << shift) & mask;
}

// Squared RGB distance. The largest value is 3 * 255 * 255 = 195075, which fits in an int.
int distance(uint32_t a, uint32_t b) {
    int dr = static_cast<int>((a >> 16) & 0xFF) - static_cast<int>((b >> 16) & 0xFF);
    int dg = static_cast<int>((a >> 8) & 0xFF) - static_cast<int>((b >> 8) & 0xFF);
    int db = static_cast<int>(a & 0xFF) - static_cast<int>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

} // namespace

bool Surface::allocate(const Layout& layout) {
    // The product is taken in 64 bits so huge dimensions are rejected rather than overflowing.
    if (layout.width <= 0 || layout.height <= 0 ||
        static_cast<int64_t>(layout.width) * layout.height > kMaxPixels) {
        return false;
    }
    Layout l = layout;
    if (l.stride == 0) {
        l.stride = dibStride(l.width, l.bitsPerPixel);
    }
    // The rows start zeroed. attach then keeps storage_, because the pointer it receives is
    // storage_.data().
    storage_.assign(static_cast<size_t>(l.stride) * l.height, 0);
    attach(l, storage_.data());
    return true;
}

void Surface::attach(const Layout& layout, uint8_t* bits) {
    layout_ = layout;
    if (layout_.stride == 0) {
        layout_.stride = dibStride(layout_.width, layout_.bitsPerPixel);
    }
    const uint32_t* defaults = layout_.bitsPerPixel == 16 ? kDefaultMasks16 : kDefaultMasks32;
    // Defaults apply only when all three masks are zero. 16-bit surfaces get kDefaultMasks16 and
    // every other depth gets kDefaultMasks32.
    if (layout_.masks[0] == 0 && layout_.masks[1] == 0 && layout_.masks[2] == 0) {
        std::memcpy(layout_.masks, defaults, sizeof(layout_.masks));
    }
    for (int i = 0; i < 3; ++i) {
        uint32_t mask = layout_.masks[i];
        shift_[i] = mask != 0 ? std::countr_zero(mask) : 0;
        width_[i] = std::popcount(mask);
    }
    plain32_ = layout_.bitsPerPixel == 32 && layout_.masks[0] == 0xFF0000 &&
               layout_.masks[1] == 0xFF00 && layout_.masks[2] == 0xFF;
    bits_ = bits;
    // When attaching foreign bits, any previously owned rows are freed, and the surface no longer
    // owns what it reads.
    if (bits != storage_.data()) {
        storage_.clear();
    }
    if (layout_.bitsPerPixel <= 8) {
        // resize keeps existing table entries and zero-fills new ones, giving 2, 16 or 256
        // entries.
        colors_.resize(size_t{1} << layout_.bitsPerPixel, 0);
    } else {
        colors_.clear();
    }
}

// Nothing here checks x or y against the surface, so callers must stay in range. 1-bit pixels read
// the most significant bit first, and 4-bit pixels keep even x in the high nibble. 16-, 24- and
// 32-bit values are little-endian.
uint32_t Surface::rawPixel(int x, int y) const {
    const uint8_t* p = row(y);
    switch (layout_.bitsPerPixel) {
    case 1:
        return (p[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) ? (p[x >> 1] & 0x0F) : (p[x >> 1] >> 4);
    case 8:
        return p[x];
    case 16:
        return p[2 * x] | (p[2 * x + 1] << 8);
    case 24:
        return p[3 * x] | (p[3 * x + 1] << 8) | (p[3 * x + 2] << 16);
    default: {
        uint32_t v;
        // memcpy reads the word without needing 4-byte alignment.
        std::memcpy(&v, p + 4 * x, 4);
        return v;
    }
    }
}

void Surface::setRawPixel(int x, int y, uint32_t value) {
    uint8_t* p = row(y);
    switch (layout_.bitsPerPixel) {
    case 1: {
        uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
        // Read-modify-write leaves the other seven pixels in the byte unchanged.
        p[x >> 3] = value ? (p[x >> 3] | bit) : (p[x >> 3] & ~bit);
        break;
    }
    case 4:
        if (x & 1) {
            p[x >> 1] = static_cast<uint8_t>((p[x >> 1] & 0xF0) | (value & 0x0F));
        } else {
            p[x >> 1] = static_cast<uint8_t>((p[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
        }
        break;
    case 8:
        p[x] = static_cast<uint8_t>(value);
        break;
    case 16:
        p[2 * x] = static_cast<uint8_t>(value);
        p[2 * x + 1] = static_cast<uint8_t>(value >> 8);
        break;
    case 24:
        p[3 * x] = static_cast<uint8_t>(value);
        p[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        p[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        break;
    default:
        std::memcpy(p + 4 * x, &value, 4);
        break;
    }
}

uint32_t Surface::decode(uint32_t raw) const {
    if (layout_.bitsPerPixel <= 8) {
        // An index past the end of the colour table decodes as black.
        return raw < colors_.size() ? colors_[raw] : 0;
    }
    if (layout_.bitsPerPixel == 24 || plain32_) {
        // Little-endian B, G, R bytes already form 0xRRGGBB, so only the top byte needs masking.
        return raw & 0xFFFFFF;
    }
    return (extract(raw, layout_.masks[0], shift_[0], width_[0]) << 16) |
           (extract(raw, layout_.masks[1], shift_[1], width_[1]) << 8) |
           extract(raw, layout_.masks[2], shift_[2], width_[2]);
}

uint32_t Surface::encode(uint32_t rgb) const {
    if (layout_.bitsPerPixel <= 8) {
        return static_cast<uint32_t>(nearestIndex(rgb));
    }
    if (layout_.bitsPerPixel == 24) {
        return rgb & 0xFFFFFF;
    }
    uint32_t raw = plain32_
                       ? rgb & 0xFFFFFF
                       : insert((rgb >> 16) & 0xFF, layout_.masks[0], shift_[0], width_[0]) |
                             insert((rgb >> 8) & 0xFF, layout_.masks[1], shift_[1], width_[1]) |
                             insert(rgb & 0xFF, layout_.masks[2], shift_[2], width_[2]);
    // Applies to both plain and masked 32-bit layouts when opaque alpha is on.
    if (opaqueAlpha_ && layout_.bitsPerPixel == 32) {
        raw |= 0xFF000000;
    }
    return raw;
}

// Ties keep the lowest index, and an exact match ends the search early. An empty table returns 0.
int Surface::nearestIndex(uint32_t rgb) const {
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (size_t i = 0; i < colors_.size(); ++i) {
        int d = distance(rgb, colors_[i]);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
            if (d == 0) {
                break;
            }
        }
    }
    return best;
}

void Surface::readRow(int y, int x, int count, uint32_t* out) const {
    if (plain32_) {
        const auto* p = reinterpret_cast<const uint32_t*>(row(y)) + x;
        for (int i = 0; i < count; ++i) {
            out[i] = p[i] & 0xFFFFFF;
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        out[i] = decode(rawPixel(x + i, y));
    }
}

void Surface::writeRow(int y, int x, int count, const uint32_t* in) {
    if (plain32_) {
        auto* p = reinterpret_cast<uint32_t*>(row(y)) + x;
        const uint32_t alpha = opaqueAlpha_ ? 0xFF000000 : 0;
        for (int i = 0; i < count; ++i) {
            p[i] = (in[i] & 0xFFFFFF) | alpha;
        }
        return;
    }
    // Caching the last conversion saves a nearestIndex search on each run of equal colours.
    // Starting from encode(0) makes a leading black pixel reuse it.
    uint32_t lastRgb = 0;
    uint32_t lastRaw = encode(0);
    for (int i = 0; i < count; ++i) {
        if (in[i] != lastRgb) {
            lastRgb = in[i];
            lastRaw = encode(lastRgb);
        }
        setRawPixel(x + i, y, lastRaw);
    }
}

uint32_t Surface::pixel(int x, int y) const {
    return decode(rawPixel(x, y));
}

void Surface::setPixel(int x, int y, uint32_t rgb) {
    setRawPixel(x, y, encode(rgb));
}

// readRow clears the top byte, so it is set to 0xFF for every pixel to keep the Format_RGB32 image
// opaque.
QImage Surface::toImage() const {
    QImage image(layout_.width, layout_.height, QImage::Format_RGB32);
    for (int y = 0; y < layout_.height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        readRow(y, 0, layout_.width, line);
        for (int x = 0; x < layout_.width; ++x) {
            line[x] |= 0xFF000000;
        }
    }
    return image;
}

} // namespace platform::gdi
