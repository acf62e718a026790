// Lookup tables are made from the code books while compiling. The first level of a table is
// indexed by the next few bits of the stream and, for most code words, already holds the pair's
// values with their signs, raised to the power 4/3 the requantisation needs, and the length of
// code word and sign bits together: one look-up and one shift per pair. Longer code words link to
// sub-tables; those and values that carry linbits take a slower path that reads the rest field by
// field.
#include "layer3_huffman.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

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

// sign(v) |v|^(4/3) for every value the codes can produce, indexed from the middle. Each value is
// found by Newton's method on y^3 = v^4 (exact in a double for every v here), starting from the
// tangent at the value before: a few steps reach the double nearest the root, whose float is the
// one the C library's pow() gives (a test compares all of them).
constexpr int kMaxValue = kMaxHuffmanValue;
struct PowerTable {
    float v[2 * kMaxValue + 1];
};

constexpr PowerTable MakePowerTable() {
    PowerTable t{};
    double y = 0.0;
    for (int i = 1; i <= kMaxValue; ++i) {
        const double n = double(i) * i * i * i;
        double g = i == 1 ? 1.0 : y + (4.0 / 3.0) * y / (i - 1);
        for (int step = 0; step < (i < 64 ? 4 : 2); ++step)
            g -= (g * g * g - n) / (3.0 * g * g);
        y = g;
        t.v[kMaxValue + i] = static_cast<float>(y);
        t.v[kMaxValue - i] = -static_cast<float>(y);
    }
    return t;
}

constexpr PowerTable kPower = MakePowerTable();

constexpr float Power(int v) {
    return kPower.v[kMaxValue + v];
}

constexpr uint32_t SlowPair(const Code& c, int length) {
    return kSlow | uint32_t(length) | uint32_t(c.x) << 8 | uint32_t(c.y) << 12;
}

constexpr Code PairCode(const HuffmanCodeBook& book, int i) {
    const uint32_t c = book.codes[i];
    return {c & 0xFFFFFF, int(c >> 24), i / book.dim, i % book.dim};
}

constexpr int FirstLevelBits(const HuffmanCodeBook& book) {
    int maxLen = 0;
    for (int i = 0; i < book.dim * book.dim; ++i) {
        const Code c = PairCode(book, i);
        maxLen = std::max(maxLen, c.length + (c.x != 0) + (c.y != 0));
    }
    return std::min(maxLen, kFirstLevelBits);
}

// Lays out one pair table: the first level, then each sub-table behind the entries made so far,
// depth first. Without places to write to it only counts the entries.
class PairTableBuilder {
public:
    constexpr PairTableBuilder(const HuffmanCodeBook& book, uint32_t* entries, float* values)
        : book_(book), entries_(entries), values_(values) {}

    constexpr size_t Build() {
        const int firstBits = FirstLevelBits(book_);
        // A value of 15 is followed by linbits, so its pair cannot be finished in the table.
        const bool escapes = book_.linbits > 0;
        size_ = size_t(1) << firstBits;
        bool deeper[1 << kFirstLevelBits] = {};
        for (int k = 0; k < book_.dim * book_.dim; ++k) {
            const Code c = PairCode(book_, k);
            if (c.length > firstBits) {
                deeper[c.word >> (c.length - firstBits)] = true;
                continue;
            }
            const int signs = (c.x != 0) + (c.y != 0);
            const bool escaped = escapes && (c.x == 15 || c.y == 15);
            if (escaped || c.length + signs > firstBits) {
                Spread(c.word, c.length, firstBits, SlowPair(c, c.length), 0);
                continue;
            }
            if (!entries_) continue;
            // One entry per combination of sign bits: x's sign comes first when x is non-zero.
            for (uint32_t s = 0; s < (1u << signs); ++s) {
                const bool negX = c.x != 0 && ((s >> (signs - 1)) & 1);
                const bool negY = c.y != 0 && (s & 1);
                const int length = c.length + signs;
                const uint32_t first = (c.word << signs | s) << (firstBits - length);
                for (uint32_t i = first; i < first + (1u << (firstBits - length)); ++i) {
                    entries_[i] = uint32_t(length);
                    values_[2 * i] = Power(negX ? -c.x : c.x);
                    values_[2 * i + 1] = Power(negY ? -c.y : c.y);
                }
            }
        }
        for (uint32_t i = 0; i < (1u << firstBits); ++i) {
            if (!deeper[i]) continue;
            const uint32_t link = Link(i, firstBits);
            if (entries_) entries_[i] = link;
        }
        return size_;
    }

private:
    // Fills every index of a level of `bits` bits that starts with the `length`-bit `word`.
    constexpr void Spread(uint32_t word, int length, int bits, uint32_t entry, size_t base) {
        if (!entries_) return;
        const uint32_t first = word << (bits - length);
        for (uint32_t i = 0; i < (1u << (bits - length)); ++i)
            entries_[base + first + i] = entry;
    }

    static constexpr bool Under(const Code& c, uint32_t prefix, int prefixLen) {
        return c.length > prefixLen && (c.word >> (c.length - prefixLen)) == prefix;
    }

    // A sub-table for the codes that start with the `prefixLen`-bit `prefix`; returns the link.
    constexpr uint32_t Link(uint32_t prefix, int prefixLen) {
        int maxRest = 0;
        for (int k = 0; k < book_.dim * book_.dim; ++k) {
            const Code c = PairCode(book_, k);
            if (Under(c, prefix, prefixLen)) maxRest = std::max(maxRest, c.length - prefixLen);
        }
        const int bits = std::min(maxRest, kLevelBits);
        const size_t base = size_;
        size_ += size_t(1) << bits;
        bool deeper[1 << kLevelBits] = {};
        for (int k = 0; k < book_.dim * book_.dim; ++k) {
            const Code c = PairCode(book_, k);
            if (!Under(c, prefix, prefixLen)) continue;
            const int rest = c.length - prefixLen;
            const uint32_t tail = c.word & ((1u << rest) - 1);
            if (rest <= bits)
                Spread(tail, rest, bits, SlowPair(c, rest), base);
            else
                deeper[tail >> (rest - bits)] = true;
        }
        for (uint32_t i = 0; i < (1u << bits); ++i) {
            if (!deeper[i]) continue;
            const uint32_t link = Link(prefix << bits | i, prefixLen + bits);
            if (entries_) entries_[base + i] = link;
        }
        return kSlow | kLink | uint32_t(bits) << 20 | uint32_t(base);
    }

    const HuffmanCodeBook& book_;
    uint32_t* entries_;
    float* values_;
    size_t size_ = 0;
};

constexpr size_t PairEntryCount(const HuffmanCodeBook& book) {
    return PairTableBuilder(book, nullptr, nullptr).Build();
}

// One table, made while compiling: each is a constant of its own, so each stays well inside the
// compilers' limits on the work of one constant.
template <int T>
struct PairTableData {
    static constexpr int kFirstBits = FirstLevelBits(kPairCodeBooks[T]);
    uint32_t entries[PairEntryCount(kPairCodeBooks[T])];
    float values[size_t(2) << kFirstBits]; // two per first-level entry: the fast entries' values
};

template <int T>
constexpr PairTableData<T> MakePairTable() {
    PairTableData<T> t{};
    PairTableBuilder(kPairCodeBooks[T], t.entries, t.values).Build();
    return t;
}

template <int T>
constexpr PairTableData<T> kPairTable = MakePairTable<T>();

struct PairTable {
    const uint32_t* entries; // null: the table codes all zeros without bits
    const float* values;
    int firstBits;
};

template <int T>
constexpr PairTable Table() {
    return {kPairTable<T>.entries, kPairTable<T>.values, PairTableData<T>::kFirstBits};
}

// Tables 16-23 and 24-31 share their code words and differ only in how many linbits follow a 15,
// which the table does not need to know: each pair of code words has one table.
constexpr PairTable kPairTables[32] = {
    {},         Table<1>(),  Table<2>(),  Table<3>(),  {},          Table<5>(),  Table<6>(),
    Table<7>(), Table<8>(),  Table<9>(),  Table<10>(), Table<11>(), Table<12>(), Table<13>(),
    {},         Table<15>(), Table<16>(), Table<16>(), Table<16>(), Table<16>(), Table<16>(),
    Table<16>(), Table<16>(), Table<16>(), Table<24>(), Table<24>(), Table<24>(), Table<24>(),
    Table<24>(), Table<24>(), Table<24>(), Table<24>(),
};

// Count1 quadruples: code word and sign bits always fit one level (at most 6 + 4 bits). An
// entry holds the bits it uses (bits 0-4) and the four values -1, 0 or 1 as two-bit fields
// (bits 24-31, the first value lowest; 1 is 01, -1 is 11).
struct QuadTable {
    uint32_t entries[1 << 10];
    int bits;
};

constexpr QuadTable MakeQuadTable(const HuffmanCodeBook& book) {
    QuadTable t{};
    for (int v = 0; v < 16; ++v)
        t.bits = std::max(t.bits, int(book.codes[v] >> 24) + std::popcount(unsigned(v)));
    for (int v = 0; v < 16; ++v) {
        const uint32_t word = book.codes[v] & 0xFFFFFF;
        const int codeLength = int(book.codes[v] >> 24);
        const int signs = std::popcount(unsigned(v));
        for (uint32_t s = 0; s < (1u << signs); ++s) {
            uint32_t entry = uint32_t(codeLength + signs);
            int used = 0;
            for (int k = 0; k < 4; ++k) {
                if (!((v >> (3 - k)) & 1)) continue;
                const bool negative = (s >> (signs - 1 - used)) & 1;
                entry |= uint32_t(negative ? 3 : 1) << (24 + 2 * k);
                ++used;
            }
            const int length = codeLength + signs;
            const uint32_t first = (word << signs | s) << (t.bits - length);
            for (uint32_t i = 0; i < (1u << (t.bits - length)); ++i)
                t.entries[first + i] = entry;
        }
    }
    return t;
}

constexpr QuadTable kQuadTables[2] = {MakeQuadTable(kQuadCodeBooks[0]),
                                      MakeQuadTable(kQuadCodeBooks[1])};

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

float HuffmanValuePower(int v) {
    return Power(std::clamp(v, -kMaxValue, kMaxValue));
}

int DecodeSpectrum(MainDataReader& br, size_t end, const HuffmanRegions& r, float xr[576]) {
    BitCache bc(br.Data(), br.Position());
    const int bigLines = std::min(r.bigValues * 2, 576);
    const int bounds[3] = {std::min(r.region1Start, bigLines), std::min(r.region2Start, bigLines),
                           bigLines};
    int i = 0;
    for (int region = 0; region < 3; ++region) {
        const PairTable& table = kPairTables[r.tables[region]];
        if (!table.entries) {
            // Table 0 (and the unused 4 and 14) code all zeros without bits.
            for (; i < bounds[region]; ++i)
                xr[i] = 0.0f;
            continue;
        }
        const uint32_t* entries = table.entries;
        const float* values = table.values;
        const int firstBits = table.firstBits;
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
                SlowPairDecode(bc, table, e, linbits, xr + i);
                bc.Refill();
                continue;
            }
            std::memcpy(xr + i, values + 2 * index, 2 * sizeof(float));
            bc.Drop(int(e & 63));
        }
    }
    static constexpr float kQuadValue[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    const QuadTable& quad = kQuadTables[r.count1Table];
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
