// Lookup tables are built once from the code books. The first level of a table is indexed by the
// next few bits of the stream and, for most code words, already holds the pair's values with
// their signs, raised to the power 4/3 the requantisation needs, and the length of code word and
// sign bits together: one look-up and one shift per pair. Longer code words link to sub-tables;
// those and values that carry linbits take a slower path that reads the rest field by field.
#include "layer3_huffman.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "layer3_huffman_codes.h"

namespace vek::mp3::detail {
namespace {

// Entry layout. A fast entry (bit 31 clear): bits 0-5 the bits it uses; its two values are in the
// table's `values` at twice its index. A slow entry (bit 31 set) is either a link (bit 30: bits 0-19 the
// sub-table's offset, bits 20-25 its index bits) or a code word without its sign bits (bits 0-5
// the code word's length, bits 8-11 and 12-15 the two magnitudes).
constexpr uint32_t kSlow = 0x80000000u;
constexpr uint32_t kLink = 0x40000000u;
// First-level index bits of the large tables: long enough for the common code words of the
// tables high bit rates use together with their sign bits, small enough to stay in the cache.
constexpr int kFirstLevelBits = 10;
constexpr int kLevelBits = 6;

struct Code {
    uint32_t word;
    int length;
    int x, y; // magnitudes (a quadruple's four one-bit values go in x, first in bit 3)
};

// sign(v) |v|^(4/3) for every value the codes can produce, indexed from the middle.
constexpr int kMaxValue = 15 + 8191;
struct PowerTable {
    float v[2 * kMaxValue + 1];
    PowerTable() {
        for (int i = 0; i <= kMaxValue; ++i) {
            const float p = static_cast<float>(std::pow(double(i), 4.0 / 3.0));
            v[kMaxValue + i] = p;
            v[kMaxValue - i] = -p;
        }
    }
};

// Built when the library loads, so the per-granule path carries no first-use check.
const PowerTable kPower;

float Power(int v) {
    return kPower.v[kMaxValue + v];
}

uint32_t SlowPair(const Code& c, int length) {
    return kSlow | uint32_t(length) | uint32_t(c.x) << 8 | uint32_t(c.y) << 12;
}

class PairTable {
public:
    std::vector<uint32_t> entries;
    std::vector<float> values; // two per first-level entry: the fast entries' powered values
    int firstBits = 0;

    // `escapes`: a value of 15 is followed by linbits, so its pair cannot be finished here.
    void Build(const std::vector<Code>& codes, bool escapes) {
        int maxLen = 0;
        for (const Code& c : codes)
            maxLen = std::max(maxLen, c.length + (c.x != 0) + (c.y != 0));
        firstBits = std::min(maxLen, kFirstLevelBits);
        entries.assign(size_t(1) << firstBits, 0);
        values.assign(size_t(2) << firstBits, 0.0f);
        std::vector<std::vector<Code>> deeper(size_t(1) << firstBits);
        for (const Code& c : codes) {
            if (c.length > firstBits) {
                deeper[c.word >> (c.length - firstBits)].push_back(c);
                continue;
            }
            const int signs = (c.x != 0) + (c.y != 0);
            const bool escaped = escapes && (c.x == 15 || c.y == 15);
            if (escaped || c.length + signs > firstBits) {
                Spread(c.word, c.length, firstBits, SlowPair(c, c.length));
                continue;
            }
            // One entry per combination of sign bits: x's sign comes first when x is non-zero.
            for (uint32_t s = 0; s < (1u << signs); ++s) {
                const bool negX = c.x != 0 && ((s >> (signs - 1)) & 1);
                const bool negY = c.y != 0 && (s & 1);
                const int length = c.length + signs;
                const uint32_t first = (c.word << signs | s) << (firstBits - length);
                for (uint32_t i = first; i < first + (1u << (firstBits - length)); ++i) {
                    entries[i] = uint32_t(length);
                    values[2 * i] = Power(negX ? -c.x : c.x);
                    values[2 * i + 1] = Power(negY ? -c.y : c.y);
                }
            }
        }
        for (size_t i = 0; i < deeper.size(); ++i)
            if (!deeper[i].empty()) entries[i] = Link(deeper[i], firstBits);
    }

private:
    // Fills every index of a level of `bits` bits that starts with the `length`-bit `word`.
    void Spread(uint32_t word, int length, int bits, uint32_t entry, size_t base = 0) {
        const uint32_t first = word << (bits - length);
        std::fill_n(entries.begin() + ptrdiff_t(base + first), size_t(1) << (bits - length),
                    entry);
    }

    // A sub-table for the codes that share their first `prefixLen` bits; returns the link to it.
    uint32_t Link(const std::vector<Code>& codes, int prefixLen) {
        int maxRest = 0;
        for (const Code& c : codes)
            maxRest = std::max(maxRest, c.length - prefixLen);
        const int bits = std::min(maxRest, kLevelBits);
        const size_t base = entries.size();
        entries.resize(base + (size_t(1) << bits), 0);
        std::vector<std::vector<Code>> deeper(size_t(1) << bits);
        for (const Code& c : codes) {
            const int rest = c.length - prefixLen;
            const uint32_t tail = c.word & ((1u << rest) - 1);
            if (rest <= bits)
                Spread(tail, rest, bits, SlowPair(c, rest), base);
            else
                deeper[tail >> (rest - bits)].push_back(c);
        }
        for (size_t i = 0; i < deeper.size(); ++i)
            if (!deeper[i].empty()) entries[base + i] = Link(deeper[i], prefixLen + bits);
        return kSlow | kLink | uint32_t(bits) << 20 | uint32_t(base);
    }
};

// Count1 quadruples: code word and sign bits always fit one level (at most 6 + 4 bits). An
// entry holds the bits it uses (bits 0-4) and the four values -1, 0 or 1 as two-bit fields
// (bits 24-31, the first value lowest; 1 is 01, -1 is 11).
struct QuadTable {
    uint32_t entries[1 << 10];
    int bits = 0;

    void Build(const std::vector<Code>& codes) {
        for (const Code& c : codes)
            bits = std::max(bits, c.length + std::popcount(unsigned(c.x)));
        for (const Code& c : codes) {
            const int signs = std::popcount(unsigned(c.x));
            for (uint32_t s = 0; s < (1u << signs); ++s) {
                uint32_t entry = uint32_t(c.length + signs);
                int used = 0;
                for (int k = 0; k < 4; ++k) {
                    if (!((c.x >> (3 - k)) & 1)) continue;
                    const bool negative = (s >> (signs - 1 - used)) & 1;
                    entry |= uint32_t(negative ? 3 : 1) << (24 + 2 * k);
                    ++used;
                }
                const uint32_t word = c.word << signs | s;
                const int length = c.length + signs;
                std::fill_n(entries + (word << (bits - length)), size_t(1) << (bits - length),
                            entry);
            }
        }
    }
};

std::vector<Code> CodesOf(const HuffmanCodeBook& book, bool quad) {
    std::vector<Code> codes;
    const int count = quad ? 16 : book.dim * book.dim;
    for (int i = 0; i < count; ++i) {
        const uint32_t c = book.codes[i];
        const int x = quad ? i : i / book.dim, y = quad ? 0 : i % book.dim;
        codes.push_back({c & 0xFFFFFF, int(c >> 24), x, y});
    }
    return codes;
}

struct Tables {
    PairTable built[32];
    const PairTable* pairs[32] = {};
    QuadTable quads[2];
    Tables() {
        for (int t = 0; t < 32; ++t) {
            const HuffmanCodeBook& book = kPairCodeBooks[t];
            if (!book.codes) continue;
            // Tables 16-23 and 24-31 share their code words and differ only in how many linbits
            // follow a 15, which the table does not need to know: each is built once.
            if (kPairCodeBooks[t - 1].codes == book.codes) {
                pairs[t] = pairs[t - 1];
                continue;
            }
            built[t].Build(CodesOf(book, false), book.linbits > 0);
            pairs[t] = &built[t];
        }
        for (int t = 0; t < 2; ++t)
            quads[t].Build(CodesOf(kQuadCodeBooks[t], true));
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// A window of at least 56 bits over the main data, topped up from eight bytes at a time without a
// branch. The main data buffer has zero padding behind its end, and every loop stops at the
// granule's end, so the loads stay in it.
class BitCache {
public:
    BitCache(const uint8_t* base, size_t bitPos) : base_(base), next_(base + (bitPos >> 3)) {
        Refill();
        Drop(int(bitPos & 7));
    }
    void Refill() {
        bits_ |= LoadBigEndian64(next_) >> count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }
    uint32_t Top(int n) const { return uint32_t(bits_ >> (64 - n)); }
    void Drop(int n) {
        bits_ <<= n;
        count_ -= unsigned(n);
    }
    uint32_t Take(int n) {
        const uint32_t v = Top(n);
        Drop(n);
        return v;
    }
    size_t Position() const { return size_t(next_ - base_) * 8 - count_; }

private:
    const uint8_t* base_;
    const uint8_t* next_;
    uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A magnitude of 15 in a table with linbits carries that many bits more; then the sign follows.
inline float Finish(BitCache& bc, int v, int linbits) {
    if (v == 15 && linbits) v += int(bc.Take(linbits));
    if (v == 0) return 0.0f;
    return Power(bc.Take(1) ? -v : v);
}

// The rare pair: a code word beyond the first level, sign bits that do not fit it, or an escape.
// Needs the cache topped up (code word, two escapes and signs take at most 19 + 2 * 14 bits).
[[gnu::noinline]] void SlowPairDecode(BitCache& bc, const PairTable& t, uint32_t e, int linbits,
                                      float* out) {
    int bits = t.firstBits;
    while (e & kLink) {
        bc.Drop(bits);
        bits = int(e >> 20) & 63;
        e = t.entries[(e & 0xFFFFF) + bc.Top(bits)];
    }
    bc.Drop(int(e & 63));
    out[0] = Finish(bc, int(e >> 8) & 15, linbits);
    out[1] = Finish(bc, int(e >> 12) & 15, linbits);
}

} // namespace

int DecodeSpectrum(MainDataReader& br, size_t end, const HuffmanRegions& r, float xr[576]) {
    const Tables& tables = GetTables();
    BitCache bc(br.Data(), br.Position());
    const int bigLines = std::min(r.bigValues * 2, 576);
    const int bounds[3] = {std::min(r.region1Start, bigLines), std::min(r.region2Start, bigLines),
                           bigLines};
    int i = 0;
    for (int region = 0; region < 3; ++region) {
        const PairTable* table = tables.pairs[r.tables[region]];
        if (!table) {
            // Table 0 (and the unused 4 and 14) code all zeros without bits.
            for (; i < bounds[region]; ++i)
                xr[i] = 0.0f;
            continue;
        }
        const uint32_t* entries = table->entries.data();
        const float* values = table->values.data();
        const int firstBits = table->firstBits;
        const int linbits = kPairCodeBooks[r.tables[region]].linbits;
        // The cache holds at least 56 bits here and a fast pair uses at most 10 of them, so the
        // next look-up can be made before the refill (which then stays off its dependency chain).
        for (; i < bounds[region]; i += 2) {
            if (bc.Position() > end) {
                xr[i] = xr[i + 1] = 0.0f;
                continue;
            }
            const uint32_t index = bc.Top(firstBits);
            const uint32_t e = entries[index];
            bc.Refill();
            if (e & kSlow) {
                SlowPairDecode(bc, *table, e, linbits, xr + i);
                bc.Refill();
                continue;
            }
            std::memcpy(xr + i, values + 2 * index, 2 * sizeof(float));
            bc.Drop(int(e & 63));
        }
    }
    static constexpr float kQuadValue[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    const QuadTable& quad = tables.quads[r.count1Table];
    while (i + 4 <= 576 && bc.Position() < end) {
        const uint32_t e = quad.entries[bc.Top(quad.bits)];
        bc.Refill();
        bc.Drop(int(e & 31));
        if (bc.Position() > end) break; // the last quadruple ran past the granule: drop it
        xr[i] = kQuadValue[(e >> 24) & 3];
        xr[i + 1] = kQuadValue[(e >> 26) & 3];
        xr[i + 2] = kQuadValue[(e >> 28) & 3];
        xr[i + 3] = kQuadValue[e >> 30];
        i += 4;
    }
    const int nonzero = i;
    for (; i < 576; ++i)
        xr[i] = 0.0f;
    br.SetPosition(bc.Position());
    return nonzero;
}

} // namespace vek::mp3::detail
