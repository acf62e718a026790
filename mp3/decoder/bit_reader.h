// MSB-first bit reader over a byte range. Reads past the end yield zero bits, so a corrupt frame
// can never make the decoder read outside its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vek::mp3::detail {

// Where the compiler offers a byte swap and the machine is little-endian, a big-endian word is
// one load and one swap; elsewhere its bytes are put together one by one.
#if defined(__has_builtin) && defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__)
#if __has_builtin(__builtin_bswap32) && __has_builtin(__builtin_bswap64) &&                      \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define VEK_MP3_LOAD_BY_SWAP 1
#endif
#endif

// Four bytes as one MSB-first word.
inline uint32_t LoadBigEndian32(const uint8_t* p) {
#if defined(VEK_MP3_LOAD_BY_SWAP)
    uint32_t w;
    std::memcpy(&w, p, 4);
    return __builtin_bswap32(w);
#else
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
#endif
}

// Eight bytes as one MSB-first word.
inline uint64_t LoadBigEndian64(const uint8_t* p) {
#if defined(VEK_MP3_LOAD_BY_SWAP)
    uint64_t w;
    std::memcpy(&w, p, 8);
    return __builtin_bswap64(w);
#else
    return uint64_t(LoadBigEndian32(p)) << 32 | LoadBigEndian32(p + 4);
#endif
}

class BitReader {
public:
    BitReader(const uint8_t* data, size_t bytes) : data_(data), bitEnd_(bytes * 8) {}

    uint32_t Read(int n) {
        uint32_t v = Peek(n);
        pos_ += n;
        return v;
    }
    bool ReadBit() { return Read(1) != 0; }

    // Up to 24 bits without moving.
    uint32_t Peek(int n) const {
        if (n == 0) return 0;
        uint32_t word = 0;
        size_t byte = pos_ >> 3;
        for (int i = 0; i < 4; ++i) {
            size_t b = byte + i;
            word = (word << 8) | (b * 8 < bitEnd_ ? data_[b] : 0);
        }
        word <<= (pos_ & 7);
        return word >> (32 - n);
    }

    void Skip(size_t n) { pos_ += n; }
    size_t Position() const { return pos_; }
    void SetPosition(size_t p) { pos_ = p; }
    size_t BitsLeft() const { return pos_ < bitEnd_ ? bitEnd_ - pos_ : 0; }
    bool Overrun() const { return pos_ > bitEnd_; }

private:
    const uint8_t* data_;
    size_t bitEnd_;
    size_t pos_ = 0;
};

} // namespace vek::mp3::detail
