// The GIF variant of LZW. Every table string is a stretch of the output already written: a new
// entry is the previous code's string plus the first pixel that followed it, and those pixels lie
// side by side. So the table keeps a position and a length per code, and a code is decoded by
// copying from earlier output instead of walking a prefix chain backwards.
#include "gif_decoder.h"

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
    bool read(unsigned width, unsigned& code) {
        if (count_ < width) {
            refill();
            if (count_ < width)
                return false;
        }
        code = static_cast<unsigned>(bits_) & ((1u << width) - 1);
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
// read only after they were written, as the KwKwK case needs.
inline void copyBack(uint8_t* out, size_t dst, size_t src, size_t len, size_t room) {
    uint8_t* d = out + dst;
    const uint8_t* s = out + src;
    if (dst - src >= 8 && ((len + 7) & ~size_t{7}) <= room - dst) {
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
    // Room for whole 8-byte copies: writes past outSize land in the slack the caller allows for.
    const size_t room = outSize + 8;
    Entry table[kMaxCodes];
    unsigned width = codeSize + 1;
    unsigned next = end + 1;
    bool havePrev = false;
    size_t prevPos = 0, prevLen = 0;
    size_t pos = 0;
    size_t nextChunk = chunkPixels && chunk ? chunkPixels : SIZE_MAX;
    BitReader reader(codes, codeBytes);
    char text[96];

    unsigned code;
    while (reader.read(width, code)) {
        size_t len;
        if (code < clear) {
            if (pos >= outSize)
                break;
            out[pos] = static_cast<uint8_t>(code);
            len = 1;
        } else if (code == clear) {
            width = codeSize + 1;
            next = end + 1;
            havePrev = false;
            continue;
        } else if (code == end) {
            result.ended = true;
            break;
        } else if (code < next || (code == next && havePrev && next < kMaxCodes)) {
            if (code == next) {
                len = prevLen + 1;
                if (pos + len > outSize)
                    len = outSize - pos;
                copyBack(out, pos, prevPos, len, room);
            } else {
                len = table[code].len;
                if (pos + len > outSize)
                    len = outSize - pos;
                copyBack(out, pos, table[code].pos, len, room);
            }
            if (len == 0)
                break;
        } else {
            std::snprintf(text, sizeof text, "%u - %u GIF Code Over?\n", code, next);
            result.defect = text;
            break;
        }
        if (havePrev && next < kMaxCodes) {
            table[next] = Entry{static_cast<uint32_t>(prevPos), static_cast<uint32_t>(prevLen + 1)};
            // ">=" rather than "==" so that a code size of 1, whose table starts at the width's
            // limit, still widens instead of running on at 2 bits.
            if (++next >= (1u << width) && width < kMaxWidth)
                ++width;
        }
        havePrev = true;
        prevPos = pos;
        prevLen = len;
        pos += len;
        if (pos >= nextChunk) {
            nextChunk = pos + chunkPixels;
            if (!chunk()) {
                result.stopped = true;
                break;
            }
        }
    }
    result.written = pos < outSize ? pos : outSize;
    return result;
}

} // namespace vekimage
