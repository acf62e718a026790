// Lookup tables are built once from the code books: a first level indexed by up to 10 bits, and
// sub-tables for longer code words. An entry is a leaf (value and its length) or a link.
#include "layer3_huffman.h"

#include <algorithm>
#include <vector>

#include "layer3_huffman_codes.h"

namespace vek::mp3::detail {
namespace {

constexpr uint32_t kLink = 0x80000000u;
constexpr int kFirstLevelBits = 10;
constexpr int kLevelBits = 6;

struct Code {
    uint32_t word;
    int length;
    int value;
};

class LookupTable {
public:
    std::vector<uint32_t> entries;
    int firstBits = 0;

    void Build(std::vector<Code> codes) {
        int maxLen = 0;
        for (const Code& c : codes)
            maxLen = std::max(maxLen, c.length);
        firstBits = std::min(maxLen, kFirstLevelBits);
        Fill(codes, 0, firstBits);
    }

private:
    // Places the codes sharing `prefixLen` leading bits into a new level of `bits` bits.
    size_t Fill(const std::vector<Code>& codes, int prefixLen, int bits) {
        size_t base = entries.size();
        entries.resize(base + (size_t(1) << bits), 0);
        std::vector<std::vector<Code>> deeper(size_t(1) << bits);
        for (const Code& c : codes) {
            int rest = c.length - prefixLen;
            uint32_t tail = c.word & ((1u << rest) - 1);
            if (rest <= bits) {
                uint32_t first = tail << (bits - rest);
                for (uint32_t i = 0; i < (1u << (bits - rest)); ++i)
                    entries[base + first + i] = uint32_t(c.value) | uint32_t(rest) << 8;
            } else {
                deeper[tail >> (rest - bits)].push_back(c);
            }
        }
        for (size_t i = 0; i < deeper.size(); ++i) {
            if (deeper[i].empty()) continue;
            int maxRest = 0;
            for (const Code& c : deeper[i])
                maxRest = std::max(maxRest, c.length - prefixLen - bits);
            int subBits = std::min(maxRest, kLevelBits);
            size_t sub = Fill(deeper[i], prefixLen + bits, subBits);
            entries[base + i] = kLink | uint32_t(subBits) << 24 | uint32_t(sub);
        }
        return base;
    }
};

std::vector<Code> CodesOf(const HuffmanCodeBook& book, bool quad) {
    std::vector<Code> codes;
    int count = quad ? 16 : book.dim * book.dim;
    for (int i = 0; i < count; ++i) {
        uint32_t c = book.codes[i];
        int value = quad ? i : ((i / book.dim) << 4 | (i % book.dim));
        codes.push_back({c & 0xFFFFFF, int(c >> 24), value});
    }
    return codes;
}

struct Tables {
    LookupTable pairs[32];
    LookupTable quads[2];
    Tables() {
        for (int t = 0; t < 32; ++t) {
            const HuffmanCodeBook& book = kPairCodeBooks[t];
            if (!book.codes) continue;
            // Tables 16-23 and 24-31 share their code words and differ only in linbits: each
            // lookup table is built once and copied (building is most of a short run's start-up).
            if (kPairCodeBooks[t - 1].codes == book.codes)
                pairs[t] = pairs[t - 1];
            else
                pairs[t].Build(CodesOf(book, false));
        }
        for (int t = 0; t < 2; ++t)
            quads[t].Build(CodesOf(kQuadCodeBooks[t], true));
    }
};

const Tables& GetTables() {
    static const Tables tables;
    return tables;
}

// A 64-bit window over the main data, refilled 32 bits at a time. The main data buffer has
// zero padding behind its end, and every loop stops at the granule's end, so refills stay in it.
class BitCache {
public:
    BitCache(const uint8_t* base, size_t bitPos) : base_(base) {
        next_ = base + (bitPos >> 3);
        Refill();
        Drop(int(bitPos & 7));
    }
    void Refill() {
        if (count_ > 32) return;
        uint32_t w = LoadBigEndian32(next_);
        bits_ |= uint64_t(w) << (32 - count_);
        next_ += 4;
        count_ += 32;
    }
    uint32_t Top(int n) const { return uint32_t(bits_ >> (64 - n)); }
    void Drop(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    uint32_t Take(int n) {
        if (n == 0) return 0;
        uint32_t v = Top(n);
        Drop(n);
        return v;
    }
    size_t Position() const { return size_t(next_ - base_) * 8 - size_t(count_); }

private:
    const uint8_t* base_;
    const uint8_t* next_;
    uint64_t bits_ = 0;
    int count_ = 0;
};

// Symbols are at most 19 bits; the cache holds at least 32 after a refill.
inline int DecodeSymbol(BitCache& bc, const LookupTable& t) {
    const uint32_t* e = t.entries.data();
    int bits = t.firstBits;
    uint32_t v = e[bc.Top(bits)];
    while (v & kLink) {
        bc.Drop(bits);
        bits = (v >> 24) & 0x7F;
        v = e[(v & 0xFFFFFF) + bc.Top(bits)];
    }
    bc.Drop((v >> 8) & 0xFF);
    return v & 0xFF;
}

// Both signs of a pair in one look and without branches: x's sign bit comes first when x is
// non-zero, and a zero value has no sign bit.
inline void SignedPair(BitCache& bc, int x, int y, int* out) {
    const uint32_t top = bc.Top(2);
    const int nx = x != 0, ny = y != 0;
    const int sx = int(top >> 1) & nx;
    const int sy = int(nx ? top & 1 : top >> 1) & ny;
    out[0] = (x ^ -sx) + sx;
    out[1] = (y ^ -sy) + sy;
    bc.Drop(nx + ny);
}

// A quadruple's four one-bit values (first in bit 3), each non-zero one followed in the stream
// by its sign, in order: one look at the next four bits serves them all.
inline void SignedQuad(BitCache& bc, int v, int* out) {
    const uint32_t top = bc.Top(4);
    int used = 0;
    for (int k = 0; k < 4; ++k) {
        const int nz = (v >> (3 - k)) & 1;
        const int sign = int(top >> (3 - used)) & nz;
        out[k] = (nz ^ -sign) + sign;
        used += nz;
    }
    bc.Drop(used);
}

inline int Signed(BitCache& bc, int v) {
    return (v && bc.Take(1)) ? -v : v;
}

// A value of 15 carries linbits more; then its sign.
inline int BigValue(BitCache& bc, int v, int linbits) {
    if (v == 15 && linbits) {
        bc.Refill();
        v += int(bc.Take(linbits));
    }
    return Signed(bc, v);
}

} // namespace

int DecodeSpectrum(MainDataReader& br, size_t end, const HuffmanRegions& r, int is[576]) {
    const Tables& tables = GetTables();
    BitCache bc(br.Data(), br.Position());
    const int bigLines = std::min(r.bigValues * 2, 576);
    const int bounds[3] = {std::min(r.region1Start, bigLines), std::min(r.region2Start, bigLines),
                           bigLines};
    int i = 0;
    for (int region = 0; region < 3; ++region) {
        const int t = r.tables[region];
        const HuffmanCodeBook& book = kPairCodeBooks[t];
        if (!book.codes) {
            // Table 0 (and the unused 4 and 14) code all zeros without bits.
            for (; i < bounds[region]; ++i)
                is[i] = 0;
            continue;
        }
        const LookupTable& lt = tables.pairs[t];
        const int linbits = book.linbits;
        if (linbits == 0) {
            // Values up to 15 only: a pair and its signs fit the cache after one refill.
            for (; i < bounds[region]; i += 2) {
                if (bc.Position() > end) {
                    is[i] = is[i + 1] = 0;
                    continue;
                }
                bc.Refill();
                const int xy = DecodeSymbol(bc, lt);
                SignedPair(bc, xy >> 4, xy & 15, is + i);
            }
            continue;
        }
        for (; i < bounds[region]; i += 2) {
            if (bc.Position() > end) {
                is[i] = is[i + 1] = 0;
                continue;
            }
            bc.Refill();
            const int xy = DecodeSymbol(bc, lt);
            is[i] = BigValue(bc, xy >> 4, linbits);
            is[i + 1] = BigValue(bc, xy & 15, linbits);
        }
    }
    const LookupTable& quad = tables.quads[r.count1Table];
    while (i + 4 <= 576 && bc.Position() < end) {
        bc.Refill();
        const int v = r.count1Table == 0 ? DecodeSymbol(bc, quad) : 15 - int(bc.Take(4));
        SignedQuad(bc, v, is + i);
        if (bc.Position() > end) break; // the last quadruple ran past the granule: drop it
        i += 4;
    }
    const int nonzero = i;
    for (; i < 576; ++i)
        is[i] = 0;
    br.SetPosition(bc.Position());
    return nonzero;
}

} // namespace vek::mp3::detail
