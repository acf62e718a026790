// The GIF variant of LZW. Every table string is a stretch of the output already written: a new
// entry is the previous code's string plus the first pixel that followed it, and those pixels lie
// side by side. So the table keeps a position and a length per code, and a code is decoded by
// copying from earlier output instead of walking a prefix chain backwards.
#include "gif_decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vekimage {
namespace {

constexpr unsigned kMaxCodes = 4096;
constexpr unsigned kMaxWidth = 12;

struct Entry {
    uint32_t pos;
    uint32_t len;
};

// Reads codes least significant bit first from the joined sub-blocks.
class BitReader {
public:
    BitReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}

    // False when fewer than `width` bits are left.
    inline bool read(unsigned width, unsigned mask, unsigned& code) {
        if (count_ < width) {
            refill();
            if (count_ < width)
                return false;
        }
        code = static_cast<unsigned>(bits_) & mask;
        bits_ >>= width;
        count_ -= width;
        return true;
    }

private:
    void refill() {
        if (end_ - p_ >= 8) {
            uint64_t word;
            std::memcpy(&word, p_, 8);
            bits_ |= word << count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56 && p_ < end_) {
            bits_ |= uint64_t{*p_++} << count_;
            count_ += 8;
        }
    }

    const uint8_t* p_;
    const uint8_t* end_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// Copies `len` earlier output bytes from `src` to `dst` (src < dst). Overlap is allowed: bytes are
// read only after they were written, as the KwKwK case needs. Whole 8-byte words may run up to 7
// bytes past dst + len, into output that is written later or into the caller's slack.
inline void copyBack(uint8_t* out, size_t dst, size_t src, size_t len) {
    uint8_t* d = out + dst;
    const uint8_t* s = out + src;
    if (dst - src >= 8) {
        for (size_t i = 0; i < len; i += 8)
            std::memcpy(d + i, s + i, 8);
        return;
    }
    for (size_t i = 0; i < len; ++i)
        d[i] = s[i];
}

} // namespace

LzwResult decodeLzw(int codeSize, const uint8_t* codes, size_t codeBytes, uint8_t* out,
                    size_t outSize, size_t chunkPixels, const std::function<bool()>& chunk) {
    LzwResult result;
    const unsigned clear = 1u << codeSize;
    const unsigned end = clear + 1;
    const size_t chunkStep = chunkPixels && chunk ? chunkPixels : outSize;
    Entry table[kMaxCodes];
    unsigned width = codeSize + 1;
    unsigned mask = (1u << width) - 1;
    unsigned next = end + 1;
    size_t prevPos = 0, prevLen = 0;
    size_t pos = 0;
    BitReader reader(codes, codeBytes);
    unsigned code;

    // The code after a clear (and the first of all) must be a pixel value; it makes no entry.
    auto restart = [&]() -> bool {
        do {
            if (!reader.read(width, mask, code))
                return false;
        } while (code == clear);
        if (code >= clear) {
            result.ended = code == end;
            if (!result.ended) {
                char text[96];
                std::snprintf(text, sizeof text, "%u - %u GIF Code Over?\n", code, next);
                result.defect = text;
            }
            return false;
        }
        out[pos] = static_cast<uint8_t>(code);
        prevPos = pos++;
        prevLen = 1;
        return true;
    };

    bool going = outSize > 0 && restart();
    while (going) {
        const size_t stop = std::min(outSize, pos + chunkStep);
        while (pos < stop) {
            if (!reader.read(width, mask, code)) {
                going = false;
                break;
            }
            size_t len;
            if (code < clear) {
                out[pos] = static_cast<uint8_t>(code);
                len = 1;
            } else if (code > end && code <= next) {
                // A code one past the table is the previous string and its own first pixel.
                const bool known = code < next;
                len = known ? table[code].len : prevLen + 1;
                if (len > outSize - pos)
                    len = outSize - pos;
                copyBack(out, pos, known ? table[code].pos : prevPos, len);
            } else if (code == clear) {
                width = codeSize + 1;
                mask = (1u << width) - 1;
                next = end + 1;
                if (!restart()) {
                    going = false;
                    break;
                }
                continue;
            } else if (code == end) {
                result.ended = true;
                going = false;
                break;
            } else {
                char text[96];
                std::snprintf(text, sizeof text, "%u - %u GIF Code Over?\n", code, next);
                result.defect = text;
                going = false;
                break;
            }
            if (next < kMaxCodes) {
                table[next] = Entry{static_cast<uint32_t>(prevPos), static_cast<uint32_t>(prevLen + 1)};
                // ">=" rather than "==" so that a code size of 1, whose table starts at the
                // width's limit, still widens instead of running on at 2 bits.
                if (++next > mask && width < kMaxWidth) {
                    ++width;
                    mask = (1u << width) - 1;
                }
            }
            prevPos = pos;
            prevLen = len;
            pos += len;
        }
        if (!going || pos >= outSize)
            break;
        if (!chunk()) {
            result.stopped = true;
            break;
        }
    }
    result.written = pos;
    return result;
}

} // namespace vekimage
