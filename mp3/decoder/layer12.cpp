// Layers I and II: bit allocation, scale factors and sub-band sample dequantisation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bit_reader.h"
#include "decoder_state.h"

namespace vek::mp3::detail {
namespace {

// Scale factor values 2^(1 - i/3); index 63 is not in the standard's table but occurs in
// streams, so it continues the series.
struct ScaleFactors {
    // Entry i is 2^(1 - i/3): i = 0 gives 2.0, i = 3 gives 1.0 and i = 63 gives 2^-20.
    float v[64];
    ScaleFactors() {
        for (int i = 0; i < 64; ++i)
            v[i] = static_cast<float>(std::pow(2.0, 1.0 - i / 3.0));
    }
};

const float* ScaleFactorTable() {
    // A function-local static, built once on first use and shared by both layer decoders.
    static const ScaleFactors table;
    return table.v;
}

// Quantisation classes: levels, grouped (three samples in one code word), bits per code word.
struct QuantClass {
    int levels;
    bool grouped;
    int bits;
};

// A grouped class packs three samples into one code word. For example, 3 levels need 3^3 = 27
// combinations, which fit in 5 bits, and 9 levels need 729, which fit in 10.
constexpr QuantClass kQuantClasses[17] = {
    {3, true, 5},       {5, true, 7},      {7, false, 3},      {9, true, 10},
    {15, false, 4},     {31, false, 5},    {63, false, 6},     {127, false, 7},
    {255, false, 8},    {511, false, 9},   {1023, false, 10},  {2047, false, 11},
    {4095, false, 12},  {8191, false, 13}, {16383, false, 14}, {32767, false, 15},
    {65535, false, 16},
};

// Allocation rows: bits of the allocation field and the class each value 1, 2, ... selects.
struct AllocationRow {
    int nbal;
    int classes[15];
};

// An allocation value a above zero selects class classes[a - 1], and 0 means the sub-band is not
// coded. A 2-bit field can therefore reach only the first three entries.
constexpr AllocationRow kAllocationRows[8] = {
    {2, {0, 1, 16}},
    {2, {0, 1, 3}},
    {3, {0, 1, 3, 4, 5, 6, 7}},
    {3, {0, 1, 2, 3, 4, 5, 16}},
    {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
    {4, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
    {4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16}},
    {4, {0, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
};

// Allocation tables: the number of coded sub-bands and the row each sub-band uses.
struct AllocationTable {
    int sblimit;
    uint8_t rows[30];
};

// Entries past sblimit in a row array are never read.
constexpr AllocationTable kAllocationTables[5] = {
    // high rates at 48 kHz (and 44.1/32 kHz at 56-80 kbit/s per channel)
    {27, {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0}},
    // high rates at 44.1 and 32 kHz
    {30,
     {7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0}},
    // low rates at 44.1 and 48 kHz
    {8, {5, 5, 2, 2, 2, 2, 2, 2}},
    // low rates at 32 kHz
    {12, {5, 5, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}},
    // the lower sampling rates
    {30,
     {4, 4, 4, 4, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
};

// Example: 192 kbit/s stereo is 96000 per channel, giving table 0 at 48 kHz and table 1 otherwise.
// 64 kbit/s stereo is 32000 per channel, giving table 3 at 32 kHz and table 2 otherwise.
const AllocationTable& SelectTable(const FrameInfo& f) {
    if (!f.mpeg1) return kAllocationTables[4];
    int perChannel = f.bitrate / f.channels;
    if (perChannel <= 48000) return kAllocationTables[f.sampleRate == 32000 ? 3 : 2];
    if (perChannel <= 80000) return kAllocationTables[0];
    return kAllocationTables[f.sampleRate == 48000 ? 0 : 1];
}

// Only in joint stereo (mode 1): mode extension 0 to 3 gives bound 4, 8, 12 or 16, capped at the
// table's sblimit. An 8-band table with extension 2 therefore gets 8.
int JointBound(const FrameInfo& f, int sblimit) {
    return f.header.mode == 1 ? std::min(4 * (f.header.modeExtension + 1), sblimit) : sblimit;
}

// Maps code 0 to levels - 1 symmetrically around zero. For 3 levels, codes 0, 1 and 2 give -2/3, 0
// and 2/3.
float Dequantise(uint32_t v, int levels) {
    return static_cast<float>(2 * static_cast<int>(v) - (levels - 1)) / static_cast<float>(levels);
}

// Sub-bands from limit to 31 are zeroed in every slot of each channel, leaving nothing above the
// frequency limit.
void ClearAbove(const FrameInfo& f, int limit, int slots, SubbandSamples* out) {
    for (int ch = 0; ch < f.channels; ++ch)
        for (int t = 0; t < slots; ++t)
            std::fill(out->s[ch][t] + limit, out->s[ch][t] + 32, 0.0f);
}

} // namespace

// The fields are read in bitstream order: every allocation, then the scale factors of the
// allocated sub-bands, then 12 slots of samples interleaved by sub-band and channel.
int DecodeLayer1(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out) {
    BitReader br(data, size);
    const int nch = f.channels;
    const int bound = JointBound(f, 32);
    uint8_t alloc[2][32] = {};
    uint8_t scf[2][32] = {};
    // From the bound upward the second channel has no allocation field of its own and copies the
    // first channel's.
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (sb < bound || ch == 0)
                alloc[ch][sb] = static_cast<uint8_t>(br.Read(4));
            else
                alloc[ch][sb] = alloc[0][sb];
    for (int sb = 0; sb < 32; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (alloc[ch][sb]) scf[ch][sb] = static_cast<uint8_t>(br.Read(6));
    const float* sf = ScaleFactorTable();
    for (int t = 0; t < 12; ++t) {
        for (int sb = 0; sb < 32; ++sb) {
            for (int ch = 0; ch < nch; ++ch) {
                int a = alloc[ch][sb];
                // Allocation 15 is not a valid bit count, so it is treated like 0 and the sample
                // is silent.
                if (a == 0 || a == 15) {
                    out->s[ch][t][sb] = 0.0f;
                    continue;
                }
                // Allocation a means a + 1 bits per sample. For example, a = 3 reads 4 bits on 15
                // levels.
                int bits = a + 1;
                // Above the joint-stereo bound both channels share one coded sample.
                float q = (sb >= bound && ch == 1) ? out->s[0][t][sb] / sf[scf[0][sb]]
                                                   : Dequantise(br.Read(bits), (1 << bits) - 1);
                out->s[ch][t][sb] = q * sf[scf[ch][sb]];
            }
        }
    }
    // Reads past the end returned zero bits, so Overrun is checked once, after everything has been
    // read.
    if (br.Overrun()) return -1; // the allocation asks for more bits than the frame holds
    ClearAbove(f, f.sblimit, 12, out);
    return 12;
}

// Same order as layer I, plus a scale-factor selection field. The table fixes the coded sub-band
// count, and each sub-band gets three scale factors, one per third of the 36 slots.
int DecodeLayer2(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out) {
    BitReader br(data, size);
    const AllocationTable& table = SelectTable(f);
    const int nch = f.channels;
    const int sblimit = table.sblimit;
    const int bound = JointBound(f, sblimit);
    uint8_t alloc[2][32] = {};
    uint8_t scfsi[2][32] = {};
    uint8_t scf[2][32][3] = {};
    // Each sub-band's allocation field width comes from its row, for example 2, 3 or 4 bits.
    for (int sb = 0; sb < sblimit; ++sb) {
        const int nbal = kAllocationRows[table.rows[sb]].nbal;
        for (int ch = 0; ch < nch; ++ch)
            alloc[ch][sb] =
                (sb < bound || ch == 0) ? static_cast<uint8_t>(br.Read(nbal)) : alloc[0][sb];
    }
    for (int sb = 0; sb < sblimit; ++sb)
        for (int ch = 0; ch < nch; ++ch)
            if (alloc[ch][sb]) scfsi[ch][sb] = static_cast<uint8_t>(br.Read(2));
    for (int sb = 0; sb < sblimit; ++sb) {
        for (int ch = 0; ch < nch; ++ch) {
            if (!alloc[ch][sb]) continue;
            uint8_t* s = scf[ch][sb];
            // Selection 0 sends three scale factors, 1 and 3 send two (sharing the first pair or
            // the last pair), and 2 sends one for all three thirds.
            switch (scfsi[ch][sb]) {
            case 0:
                s[0] = br.Read(6);
                s[1] = br.Read(6);
                s[2] = br.Read(6);
                break;
            case 1:
                s[0] = s[1] = br.Read(6);
                s[2] = br.Read(6);
                break;
            case 2:
                s[0] = s[1] = s[2] = br.Read(6);
                break;
            default:
                s[0] = br.Read(6);
                s[1] = s[2] = br.Read(6);
                break;
            }
        }
    }
    const float* sf = ScaleFactorTable();
    // Twelve groups of three consecutive slots. gr / 4 picks the scale factor for slots 0 to 11,
    // 12 to 23 or 24 to 35.
    for (int gr = 0; gr < 12; ++gr) {
        for (int sb = 0; sb < 32; ++sb) {
            for (int ch = 0; ch < nch; ++ch) {
                float* dst[3] = {&out->s[ch][3 * gr][sb], &out->s[ch][3 * gr + 1][sb],
                                 &out->s[ch][3 * gr + 2][sb]};
                // Sub-bands at or above the table's sblimit carry no allocation and come out
                // silent.
                int a = sb < sblimit ? alloc[ch][sb] : 0;
                if (a == 0) {
                    *dst[0] = *dst[1] = *dst[2] = 0.0f;
                    continue;
                }
                const float scale = sf[scf[ch][sb][gr / 4]];
                if (sb >= bound && ch == 1) {
                    // Shared samples: the first channel's values before its scale factor.
                    const float back = 1.0f / sf[scf[0][sb][gr / 4]];
                    for (int i = 0; i < 3; ++i)
                        *dst[i] = out->s[0][3 * gr + i][sb] * back * scale;
                    continue;
                }
                const AllocationRow& row = kAllocationRows[table.rows[sb]];
                const QuantClass& qc = kQuantClasses[row.classes[a - 1]];
                uint32_t v[3];
                // The code word is split into base-levels digits, least significant first. With 3
                // levels, code 11 gives 2, 0, 1.
                if (qc.grouped) {
                    uint32_t c = br.Read(qc.bits);
                    for (int i = 0; i < 3; ++i) {
                        v[i] = c % qc.levels;
                        c /= qc.levels;
                    }
                } else {
                    for (int i = 0; i < 3; ++i)
                        v[i] = br.Read(qc.bits);
                }
                for (int i = 0; i < 3; ++i)
                    *dst[i] = Dequantise(v[i], qc.levels) * scale;
            }
        }
    }
    if (br.Overrun()) return -1; // the allocation asks for more bits than the frame holds
    ClearAbove(f, f.sblimit, 36, out);
    return 36;
}

} // namespace vek::mp3::detail
