// Table-driven Huffman decoding of Layer III spectral values.
#pragma once

#include "bit_reader.h"

#include <cstddef>
#include <cstdint>

namespace vek::mp3::detail {

constexpr int kMainDataPadding = 64;

// Bit reader over main data. The buffer must have kMainDataPadding readable zero bytes past
// `bytes`; every loop is bounded by the granule's end, which lies within the data, so reads stay
// within that slack.
class MainDataReader {
public:
    MainDataReader(const uint8_t* data, size_t bytes) : data_(data), limit_(bytes * 8) {}
    uint32_t Peek24() const {
        size_t p = pos_ < limit_ ? pos_ : limit_;
        uint32_t w = LoadBigEndian32(data_ + (p >> 3));
        return (w << (p & 7)) >> 8;
    }
    uint32_t Read(int n) {
        if (n == 0) return 0;
        uint32_t v = Peek24() >> (24 - n);
        pos_ += n;
        return v;
    }
    void Skip(int n) { pos_ += n; }
    size_t Position() const { return pos_; }
    void SetPosition(size_t p) { pos_ = p; }
    const uint8_t* Data() const { return data_; }

private:
    const uint8_t* data_;
    size_t limit_;
    size_t pos_ = 0;
};

// Decodes the big-value region and the count1 region of one granule into xr[576], each value v
// as sign(v) |v|^(4/3): what the requantisation scales band by band.
struct HuffmanRegions {
    int bigValues;    // pairs
    int tables[3];    // table_select per region
    int region1Start; // lines
    int region2Start; // lines
    int count1Table;  // 0 table A, 1 table B
};

// sign(v) |v|^(4/3) as the decoder's tables hold it, for |v| up to 15 + 8191 (the largest value
// linbits can code).
constexpr int kMaxHuffmanValue = 15 + 8191;
float HuffmanValuePower(int v);

// Returns the number of lines after the last one that may be non-zero. `end` is the bit position
// where the granule's Huffman data stops.
int DecodeSpectrum(MainDataReader& br, size_t end, const HuffmanRegions& r, float xr[576]);

} // namespace vek::mp3::detail
