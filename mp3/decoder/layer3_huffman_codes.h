// Layer III Huffman code books as data: every code word of a table, indexed by its value.
#pragma once

#include <cstdint>

namespace vek::mp3::detail {

struct HuffmanCodeBook {
    const uint32_t* codes; // (length << 24) | code word, indexed x * dim + y
    int dim;               // values per coordinate (0 for an unused table)
    int linbits;           // extra bits for values of 15 and more
};

extern const HuffmanCodeBook kPairCodeBooks[32];
extern const HuffmanCodeBook kQuadCodeBooks[2]; // count1 tables A and B, indexed v*8+w*4+x*2+y

} // namespace vek::mp3::detail
