// Layer III: side information, bit reservoir, scale factors, requantisation, stereo processing,
// reordering, alias reduction and the transform part of the hybrid filter bank.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bit_reader.h"
#include "decoder_state.h"
#include "float_vector.h"
#include "layer3_huffman.h"
#include "layer3_imdct.h"
#include "layer3_tables.h"
#include "simd_dispatch.h"

namespace vek::mp3::detail {
namespace {

// 511 is the largest main-data-begin the 9-bit MPEG-1 field can express. The 8-bit lower-rate
// field stays below it.
constexpr int kMaxReservoir = 511;
// Caps the main data copied from one frame, keeping the copy inside mainData.
constexpr int kMaxFrameMain = 8192;
constexpr int kPadding = kMainDataPadding;
constexpr double kPi = 3.14159265358979323846;

struct GranuleChannel {
    // Bits of this granule channel's scale factors plus Huffman data, counted from where the
    // previous one ended.
    int part23Length;
    // Pairs of big values; at most 288 pairs cover all 576 lines.
    int bigValues;
    int globalGain;
    int scalefacCompress;
    int blockType; // 0 normal, 1 start, 2 short, 3 stop
    bool mixed;
    int tables[3];
    int subblockGain[3];
    int region0Count;
    int region1Count;
    bool preflag;
    int scalefacScale;
    int count1Table;
};

struct SideInfo {
    int mainDataBegin;
    int scfsi[2][4];
    GranuleChannel gr[2][2];
};

// A band in decoding order; short bands appear once per window.
struct Band {
    int start;
    int width;
    int window; // -1 for a long band
    int sfb;    // long or short band number
};

struct BandLayout {
    Band bands[40];
    int count;
    int firstShort; // index of the first short band; count when there is none
};

void BuildLayout(int rateIndex, const GranuleChannel& gc, BandLayout* out) {
    // Long bands are read from kLongBandWidths and short bands from kShortBandWidths, in the row
    // for this sampling rate.
    const uint8_t* lw = kLongBandWidths[rateIndex];
    const uint8_t* sw = kShortBandWidths[rateIndex];
    int n = 0, pos = 0;
    if (gc.blockType != 2 || gc.mixed) {
        // All long bands, or those below line 36 in a mixed block.
        const int limit = gc.blockType == 2 ? 36 : 576;
        for (int sfb = 0; sfb < 22 && pos < limit; ++sfb) {
            out->bands[n++] = {pos, lw[sfb], -1, sfb};
            pos += lw[sfb];
        }
    }
    out->firstShort = n;
    if (gc.blockType == 2) {
        // Each short band appears three times in a row, once per window. A pure short block
        // therefore has 39 entries, which fits the 40-entry array.
        for (int sfb = gc.mixed ? 3 : 0; sfb < 13; ++sfb)
            for (int w = 0; w < 3; ++w) {
                out->bands[n++] = {pos, sw[sfb], w, sfb};
                pos += sw[sfb];
            }
    }
    out->count = n;
}

int SideInfoBytes(const FrameInfo& f) {
    // Side information sizes in bytes: 17 or 32 for MPEG-1 mono or stereo, 9 or 17 for the lower
    // rates.
    if (f.mpeg1) return f.channels == 1 ? 17 : 32;
    return f.channels == 1 ? 9 : 17;
}

// Returns false for side information no encoder can produce.
bool ReadSideInfo(const FrameInfo& f, BitReader& br, SideInfo* si) {
    const int nch = f.channels;
    bool valid = true;
    si->mainDataBegin = br.Read(f.mpeg1 ? 9 : 8);
    // The private bits are skipped: 5 or 3 for MPEG-1, 1 or 2 otherwise.
    br.Skip(f.mpeg1 ? (nch == 1 ? 5 : 3) : (nch == 1 ? 1 : 2));
    if (f.mpeg1)
        for (int ch = 0; ch < nch; ++ch)
            for (int g = 0; g < 4; ++g)
                si->scfsi[ch][g] = br.Read(1);
    for (int gr = 0; gr < (f.mpeg1 ? 2 : 1); ++gr) {
        for (int ch = 0; ch < nch; ++ch) {
            GranuleChannel& gc = si->gr[gr][ch];
            gc.part23Length = br.Read(12);
            gc.bigValues = br.Read(9);
            // The value is clamped so that later stages stay inside 576 lines even when the frame
            // is reported broken.
            if (gc.bigValues > 288) {
                valid = false;
                gc.bigValues = 288;
            }
            gc.globalGain = br.Read(8);
            gc.scalefacCompress = br.Read(f.mpeg1 ? 4 : 9);
            if (br.ReadBit()) {
                gc.blockType = br.Read(2);
                gc.mixed = br.ReadBit();
                gc.tables[0] = br.Read(5);
                gc.tables[1] = br.Read(5);
                gc.tables[2] = 0;
                for (int w = 0; w < 3; ++w)
                    gc.subblockGain[w] = br.Read(3);
                if (gc.blockType == 0) valid = false;
                // Window switching sends no region counts. Pure short blocks use 8 and the others
                // 7, and 36 puts region 2 out of reach.
                gc.region0Count = (gc.blockType == 2 && !gc.mixed) ? 8 : 7;
                gc.region1Count = 36;
            } else {
                gc.blockType = 0;
                gc.mixed = false;
                for (int t = 0; t < 3; ++t)
                    gc.tables[t] = br.Read(5);
                gc.subblockGain[0] = gc.subblockGain[1] = gc.subblockGain[2] = 0;
                gc.region0Count = br.Read(4);
                gc.region1Count = br.Read(3);
            }
            gc.preflag = f.mpeg1 ? br.ReadBit() : false;
            gc.scalefacScale = br.Read(1);
            gc.count1Table = br.Read(1);
        }
    }
    return valid;
}

// 2^(quarterSteps / 4). The power of two is built from its exponent bits rather than by a library
// call per band; every gain the side information can express lies well inside the normal range.
float Gain(int quarterSteps) {
    static constexpr float kQuarter[4] = {1.0f, 1.18920711500272f, 1.41421356237310f,
                                          1.68179283050743f};
    // Example: -5 >> 2 is -2 and -5 & 3 is 3, giving 2^-2 * 2^0.75 = 2^-1.25. The clamp keeps the
    // exponent field in the normal range.
    const int exponent = std::clamp((quarterSteps >> 2) + 127, 1, 254);
    const uint32_t bits = uint32_t(exponent) << 23;
    float power;
    std::memcpy(&power, &bits, sizeof power);
    return kQuarter[quarterSteps & 3] * power;
}

struct IntensityFactors {
    float mpeg1[7][2];
    float lsf[2][32][2];
    IntensityFactors() {
        for (int p = 0; p < 7; ++p) {
            // Position p splits the left value by tan(p*pi/12). p = 0 gives left 0 and right 1, p
            // = 3 gives 0.5 each, and p = 6 gives left 1 and right 0.
            double s = std::sin(p * kPi / 12), c = std::cos(p * kPi / 12);
            mpeg1[p][0] = static_cast<float>(s / (s + c));
            mpeg1[p][1] = static_cast<float>(c / (s + c));
        }
        for (int scale = 0; scale < 2; ++scale) {
            double io = scale ? std::pow(2.0, -0.5) : std::pow(2.0, -0.25);
            for (int p = 0; p < 32; ++p) {
                // An odd position scales the left channel and an even one the right, by io^((p +
                // 1) / 2). Position 0 leaves both at 1, position 1 scales left by io, and position
                // 2 scales right by io.
                double k = std::pow(io, (p + 1) / 2);
                lsf[scale][p][0] = static_cast<float>((p & 1) ? k : 1.0);
                lsf[scale][p][1] = static_cast<float>((p & 1) ? 1.0 : k);
            }
        }
    }
};

const IntensityFactors& Intensity() {
    static const IntensityFactors factors;
    return factors;
}

// Alias-reduction butterflies, also in reverse order for the lines below a boundary, which are
// taken from the boundary downwards.
struct AliasFactors {
    float cs[8], ca[8], csReversed[8], caReversed[8];
    AliasFactors() {
        static const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
        for (int i = 0; i < 8; ++i) {
            // Each butterfly pairs 1/sqrt(1 + c^2) with c/sqrt(1 + c^2), so its two factors have
            // squares summing to 1.
            double d = std::sqrt(1.0 + c[i] * c[i]);
            cs[i] = csReversed[7 - i] = static_cast<float>(1.0 / d);
            ca[i] = caReversed[7 - i] = static_cast<float>(c[i] / d);
        }
    }
};

// Built when the library loads, so the per-granule path carries no first-use check.
const AliasFactors kAlias;

// Mid/side to left/right over lines [from, to), eight at a time.
VEK_MP3_VECTORISED void MidSide(float* l, float* r, int from, int to) {
    // Uses 1/sqrt(2) for both outputs. The second loop handles the lines left over when the count
    // is not a multiple of eight.
    const float k = static_cast<float>(1.0 / std::sqrt(2.0));
    int i = from;
    for (; i + 8 <= to; i += 8) {
        const Float8 m = Load8(l + i), s = Load8(r + i);
        Store8(l + i, (m + s) * k);
        Store8(r + i, (m - s) * k);
    }
    for (; i < to; ++i) {
        const float m = l[i], s = r[i];
        l[i] = (m + s) * k;
        r[i] = (m - s) * k;
    }
}

// Alias-reduction butterflies across the boundaries of the first `bands` sub-bands: the eight
// lines below a boundary pair with the eight above it, the nearest first.
VEK_MP3_VECTORISED void ReduceAliases(float* x, int bands) {
    const Float8 cs = Load8(kAlias.cs), ca = Load8(kAlias.ca);
    const Float8 csReversed = Load8(kAlias.csReversed), caReversed = Load8(kAlias.caReversed);
    for (int sb = 1; sb < bands; ++sb) {
        float* below = x + sb * 18 - 8;
        float* above = x + sb * 18;
        const Float8 lo = Load8(below), hi = Load8(above);
        // Lane j of the lines below is 8 - j lines from the boundary, so it needs butterfly 7 - j.
        // Reversing one side's lanes, and using the reversed factors for the lower half, lines
        // every pair up.
        const Float8 loReversed = Pick8<7, 6, 5, 4, 3, 2, 1, 0>(lo, lo);
        const Float8 hiReversed = Pick8<7, 6, 5, 4, 3, 2, 1, 0>(hi, hi);
        Store8(below, lo * csReversed - hiReversed * caReversed);
        Store8(above, hi * cs + loReversed * ca);
    }
}

} // namespace

struct Layer3::Impl {
    // Holds up to the last 511 main-data bytes of earlier frames. A later frame's main-data-begin
    // points back into them.
    uint8_t reservoir[kMaxReservoir];
    int reservoirSize = 0;
    // Built again each frame: the bytes taken from the reservoir, then this frame's main data,
    // then kPadding zeroed bytes.
    alignas(16) uint8_t mainData[kMaxReservoir + kMaxFrameMain + kPadding];
    // The second half of each sub-band's previous transform, added into the next granule.
    alignas(16) float overlap[2][32][18];
    alignas(16) float xr[2][576];
    // Per channel, the count of lines up to the last value the Huffman decoder reported. Later
    // stages stop there.
    int nonzero[2];
    // Scale factors indexed by position in layout, not by band number. Short bands therefore take
    // three consecutive entries.
    int scf[2][40];
    // The largest value each right-channel lower-rate scale factor can code, or -1 when it was not
    // sent. Stereo treats a position equal to it as not intensity coded.
    int isMax[40];
    bool preflagNow[2];
    // Granule 0's long scale factors, reused by granule 1 when scfsi is set for their group.
    int savedLong[2][22];
    BandLayout layout[2];

    void Reset() {
        // Without this the reservoir or overlap of an earlier stream would leak into the next
        // frame's output.
        reservoirSize = 0;
        std::memset(overlap, 0, sizeof(overlap));
        std::memset(savedLong, 0, sizeof(savedLong));
    }

    void KeepReservoir(const uint8_t* data, int size) {
        // The last min(size, 511) bytes are kept, because no later frame can point further back.
        int keep = std::min(size, kMaxReservoir);
        std::memmove(reservoir, data + size - keep, keep);
        reservoirSize = keep;
    }

    void ReadScalefactorsMpeg1(MainDataReader& br, const SideInfo& si, int gr, int ch);
    void ReadScalefactorsLsf(MainDataReader& br, const FrameInfo& f, const GranuleChannel& gc,
                             int ch);
    void Requantise(const GranuleChannel& gc, int ch);
    void Stereo(const FrameInfo& f, const GranuleChannel& right);
    void Hybrid(const FrameInfo& f, const GranuleChannel& gc, int ch, int gr, SubbandSamples* out);
    void DecodeGranule(const FrameInfo& f, const SideInfo& si, int gr, MainDataReader& br,
                       size_t& pos, SubbandSamples* out);
    void SilentGranule(const FrameInfo& f, int gr, SubbandSamples* out);
};

void Layer3::Impl::ReadScalefactorsMpeg1(MainDataReader& br, const SideInfo& si, int gr, int ch) {
    const GranuleChannel& gc = si.gr[gr][ch];
    const int slen1 = kScalefactorLengths[gc.scalefacCompress][0];
    const int slen2 = kScalefactorLengths[gc.scalefacCompress][1];
    int* s = scf[ch];
    std::fill(s, s + 40, 0);
    if (gc.blockType == 2) {
        int n = 0;
        // In a mixed block, 8 long scale factors come first. Short entries then start at 9, which
        // is short band 3 in window 0, matching BuildLayout.
        if (gc.mixed)
            for (int i = 0; i < 8; ++i)
                s[n++] = br.Read(slen1);
        for (int i = gc.mixed ? 9 : 0; i < 18; ++i)
            s[n++] = br.Read(slen1);
        // The top short band gets no scale factor and stays 0: 18 + 18 entries against 39 layout
        // entries.
        for (int i = 0; i < 18; ++i)
            s[n++] = br.Read(slen2);
        return;
    }
    static const int kGroups[5] = {0, 6, 11, 16, 21};
    for (int g = 0; g < 4; ++g) {
        const int len = g < 2 ? slen1 : slen2;
        // Groups cover long bands 0 to 5, 6 to 10, 11 to 15 and 16 to 20. Band 21 has no scale
        // factor.
        for (int sfb = kGroups[g]; sfb < kGroups[g + 1]; ++sfb) {
            if (gr == 1 && si.scfsi[ch][g])
                s[sfb] = savedLong[ch][sfb];
            else
                s[sfb] = br.Read(len);
            // The saved value is updated even when it was reused, so it always holds the values
            // last in effect.
            savedLong[ch][sfb] = s[sfb];
        }
    }
}

void Layer3::Impl::ReadScalefactorsLsf(MainDataReader& br, const FrameInfo& f,
                                       const GranuleChannel& gc, int ch) {
    int slen[4] = {0, 0, 0, 0};
    int table;
    int sfc = gc.scalefacCompress;
    const bool intensityRight = ch == 1 && f.header.mode == 1 && (f.header.modeExtension & 1);
    bool preflag = false;
    if (!intensityRight) {
        // Example: sfc = 100 gives slen 1, 1, 1 and 0. Values from 500 upward also switch preflag
        // on.
        if (sfc < 400) {
            slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2,
            slen[3] = sfc & 3, table = 0;
        } else if (sfc < 500) {
            sfc -= 400;
            slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3, table = 1;
        } else {
            sfc -= 500;
            slen[0] = sfc / 3, slen[1] = sfc % 3, table = 2;
            preflag = true;
        }
    } else {
        // For the right channel in intensity stereo only the upper bits of scalefacCompress choose
        // the lengths. Stereo reads the lowest bit as the intensity scale.
        sfc >>= 1;
        if (sfc < 180) {
            slen[0] = sfc / 36, slen[1] = (sfc % 36) / 6, slen[2] = (sfc % 36) % 6, table = 3;
        } else if (sfc < 244) {
            sfc -= 180;
            slen[0] = (sfc & 63) >> 4, slen[1] = (sfc & 15) >> 2, slen[2] = sfc & 3, table = 4;
        } else {
            sfc -= 244;
            slen[0] = sfc / 3, slen[1] = sfc % 3, table = 5;
        }
    }
    preflagNow[ch] = preflag;
    const int kind = gc.blockType == 2 ? (gc.mixed ? 2 : 1) : 0;
    const uint8_t* counts = kLsfPartitionCounts[table][kind];
    int* s = scf[ch];
    std::fill(s, s + 40, 0);
    int n = 0;
    for (int p = 0; p < 4; ++p) {
        // Partition p holds counts[p] scale factors of slen[p] bits each, in layout order, capped
        // at 40 entries.
        for (int i = 0; i < counts[p] && n < 40; ++i, ++n) {
            s[n] = br.Read(slen[p]);
            if (ch == 1) isMax[n] = (1 << slen[p]) - 1;
        }
    }
    if (ch == 1)
        for (; n < 40; ++n)
            isMax[n] = -1; // not transmitted: decided by the band below
}

// The Huffman decoder has left sign(v) |v|^(4/3) in xr: each band is scaled by its gain.
void Layer3::Impl::Requantise(const GranuleChannel& gc, int ch) {
    const BandLayout& lay = layout[ch];
    const int limit = nonzero[ch];
    float* x = xr[ch];
    // A scale factor is worth 2 quarter steps, or 4 with scalefacScale set, so the gain is
    // 2^(-sf/2) or 2^(-sf).
    const int shift = 1 + gc.scalefacScale;
    for (int b = 0; b < lay.count; ++b) {
        const Band& band = lay.bands[b];
        if (band.start >= limit) break;
        // Example: global gain 210 with scale factor 1 and no scalefacScale gives q = -2, a gain
        // of 2^-0.5. Each sub-block gain step removes 8 quarter steps, a factor of 4.
        int q = gc.globalGain - 210;
        int sf = scf[ch][b];
        if (band.window >= 0)
            q -= 8 * gc.subblockGain[band.window];
        else if (preflagNow[ch])
            sf += kPretab[band.sfb];
        q -= sf << shift;
        const float g = Gain(q);
        // Lines beyond the last coded one are left unscaled.
        const int end = std::min(band.start + band.width, limit);
        for (int i = band.start; i < end; ++i)
            x[i] *= g;
    }
}

void Layer3::Impl::Stereo(const FrameInfo& f, const GranuleChannel& right) {
    const bool ms = f.header.modeExtension & 2;
    const bool intensity = f.header.modeExtension & 1;
    float* l = xr[0];
    float* r = xr[1];
    auto midSide = [&](int from, int to) { MidSide(l, r, from, to); };
    // Both channels are processed up to whichever one has more coded lines.
    const int both = std::max(nonzero[0], nonzero[1]);
    if (!intensity) {
        if (ms) midSide(0, both);
        nonzero[0] = nonzero[1] = both;
        return;
    }
    const BandLayout& lay = layout[1];
    // Where the right channel's coded values end: per window for short bands.
    int lastLong = -1, lastShort[3] = {-1, -1, -1};
    // Finds the last long band, and the last short band per window, where the right channel has
    // any nonzero value. Everything above it is intensity coded.
    for (int b = 0; b < lay.count; ++b) {
        const Band& band = lay.bands[b];
        bool any = false;
        for (int i = band.start; i < band.start + band.width && !any; ++i)
            any = r[i] != 0.0f;
        if (!any) continue;
        if (band.window < 0)
            lastLong = b;
        else
            lastShort[band.window] = band.sfb;
    }
    const bool shortCoded = lastShort[0] >= 0 || lastShort[1] >= 0 || lastShort[2] >= 0;
    const IntensityFactors& factors = Intensity();
    for (int b = 0; b < lay.count; ++b) {
        const Band& band = lay.bands[b];
        const int from = band.start, to = band.start + band.width;
        bool isBand =
            band.window < 0 ? (b > lastLong && !shortCoded) : band.sfb > lastShort[band.window];
        if (!isBand) {
            if (ms) midSide(from, to);
            continue;
        }
        // The top band carries no scale factor of its own: it follows the band below when that
        // one is intensity coded too, else it takes the neutral position.
        const bool top = band.window < 0 ? band.sfb == 21 : band.sfb == 12;
        // Short bands interleave three windows, so the same window's band below is three entries
        // back.
        const int below = b - (band.window < 0 ? 1 : 3);
        int pos;
        int src = b;
        if (!top) {
            pos = scf[1][b];
        } else if (below >= 0 &&
                   (band.window < 0 ? below > lastLong && !shortCoded
                                    : lay.bands[below].sfb > lastShort[band.window])) {
            src = below;
            pos = scf[1][below];
        } else {
            // Neutral position: 3 gives 0.5 to each channel in MPEG-1, and 0 gives 1 to both at
            // the lower rates. src = -1 skips the isMax test.
            pos = f.mpeg1 ? 3 : 0;
            src = -1;
        }
        float kl, kr;
        if (f.mpeg1) {
            // MPEG-1 positions 7 and above are not valid intensity positions, so the band gets
            // mid/side or stays as it is.
            if (pos >= 7) {
                if (ms) midSide(from, to);
                continue;
            }
            kl = factors.mpeg1[pos][0];
            kr = factors.mpeg1[pos][1];
        } else {
            // A position equal to the largest value its field can send marks the band as not
            // intensity coded.
            if (src >= 0 && pos == isMax[src]) {
                if (ms) midSide(from, to);
                continue;
            }
            const int scale = right.scalefacCompress & 1;
            kl = factors.lsf[scale][pos & 31][0];
            kr = factors.lsf[scale][pos & 31][1];
        }
        // The right channel is rebuilt from the left values, which at this point still hold the
        // sum signal.
        for (int i = from; i < to; ++i) {
            float v = l[i];
            l[i] = v * kl;
            r[i] = v * kr;
        }
    }
    // The right channel now holds values wherever the left one does.
    nonzero[0] = nonzero[1] = both;
}

// Sub-bands a short block reaches: a band's lines sit in all of its frequencies, so the last
// coded line's whole band counts.
int ShortSubbands(const BandLayout& lay, int nonzero, int rateIndex) {
    const uint8_t* sw = kShortBandWidths[rateIndex];
    int reach = 0;
    for (int b = lay.firstShort; b < lay.count && lay.bands[b].start < nonzero; ++b) {
        int end = 0;
        for (int s = 0; s <= lay.bands[b].sfb; ++s)
            end += sw[s];
        reach = std::max(reach, end);
    }
    // Each short-block sub-band holds 6 frequencies per window, plus one sub-band of margin.
    // Example: a reach of 40 gives 45 / 6 + 1 = 8.
    return std::min(32, (reach + 5) / 6 + 1);
}

void Layer3::Impl::Hybrid(const FrameInfo& f, const GranuleChannel& gc, int ch, int gr,
                          SubbandSamples* out) {
    float* x = xr[ch];
    const BandLayout& lay = layout[ch];
    if (gc.blockType == 2) {
        // Reorder short bands from band order (window after window) to sub-band order.
        alignas(16) float tmp[576];
        const int from = lay.firstShort < lay.count ? lay.bands[lay.firstShort].start : 576;
        std::memcpy(tmp, x, sizeof(float) * 576);
        // Long lines below the first short band stay in place. Only the short region is cleared
        // and rewritten.
        std::fill(x + from, x + 576, 0.0f);
        const uint8_t* sw = kShortBandWidths[f.rateIndex];
        int freq[13];
        for (int s = 0, acc = 0; s < 13; ++s)
            freq[s] = acc, acc += sw[s];
        for (int b = lay.firstShort; b < lay.count; ++b) {
            const Band& band = lay.bands[b];
            for (int j = 0; j < band.width; ++j) {
                int fq = freq[band.sfb] + j;
                // 32 sub-bands times 6 frequencies is 192; higher frequencies have no place.
                if (fq >= 192) break;
                // Frequency fq of window w goes to sub-band fq / 6, slot block w, offset fq % 6.
                // Example: fq = 13 in window 2 lands at 36 + 12 + 1 = 49.
                x[(fq / 6) * 18 + band.window * 6 + fq % 6] = tmp[band.start + j];
            }
        }
    }
    // One more sub-band than the coded lines reach, because the butterflies at its lower boundary
    // spread values into it. Example: 100 coded lines give 117 / 18 + 1 = 7.
    int nsb = std::min(32, (nonzero[ch] + 17) / 18 + 1);
    if (gc.blockType == 2) nsb = std::max(nsb, ShortSubbands(lay, nonzero[ch], f.rateIndex));
    nsb = std::min(nsb, f.sblimit);
    // Alias reduction between long sub-bands.
    const int aliasBands = gc.blockType != 2 ? nsb : (gc.mixed ? 2 : 0);
    ReduceAliases(x, aliasBands);
    float(*slots)[32] = out->s[ch] + gr * 18;
    // Long blocks in two passes at most: with the mixed flag the two lowest sub-bands take the
    // normal window, whatever the block type.
    const int mixedEnd = gc.mixed ? std::min(nsb, 2) : 0;
    const int longEnd = gc.blockType == 2 ? mixedEnd : nsb;
    ImdctLongBands(x, overlap[ch], slots, 0, mixedEnd, 0);
    // For short blocks longEnd equals mixedEnd, so this range is empty.
    ImdctLongBands(x, overlap[ch], slots, mixedEnd, longEnd, gc.blockType);
    float y[18];
    for (int sb = longEnd; sb < 32; ++sb) {
        float* ov = overlap[ch][sb];
        // Sub-bands without coded values only release what the overlap holds, then clear it so it
        // does not play again.
        if (sb >= nsb) {
            for (int t = 0; t < 18; ++t)
                y[t] = ov[OverlapSlot(t)];
            std::memset(ov, 0, sizeof(float) * 18);
        } else {
            ImdctShort(x + sb * 18, ov, y);
        }
        // Odd sub-bands have every other sample inverted (the filter bank's frequency inversion).
        if (sb & 1) {
            for (int t = 0; t < 18; t += 2) {
                slots[t][sb] = y[t];
                slots[t + 1][sb] = -y[t + 1];
            }
        } else {
            for (int t = 0; t < 18; ++t)
                slots[t][sb] = y[t];
        }
    }
}

void Layer3::Impl::DecodeGranule(const FrameInfo& f, const SideInfo& si, int gr, MainDataReader& br,
                                 size_t& pos, SubbandSamples* out) {
    for (int ch = 0; ch < f.channels; ++ch) {
        const GranuleChannel& gc = si.gr[gr][ch];
        // Each channel's part starts exactly part23Length bits after the previous one, wherever
        // its decoding stopped.
        br.SetPosition(pos);
        BuildLayout(f.rateIndex, gc, &layout[ch]);
        if (f.mpeg1) {
            ReadScalefactorsMpeg1(br, si, gr, ch);
            preflagNow[ch] = gc.preflag;
        } else {
            ReadScalefactorsLsf(br, f, gc, ch);
        }
        HuffmanRegions regions;
        regions.bigValues = gc.bigValues;
        for (int t = 0; t < 3; ++t)
            regions.tables[t] = gc.tables[t];
        const uint8_t* lw = kLongBandWidths[f.rateIndex];
        if (gc.blockType == 2) {
            const uint8_t* sw = kShortBandWidths[f.rateIndex];
            // Short blocks have one region boundary, after the first three short bands of all
            // three windows.
            regions.region1Start = 3 * (sw[0] + sw[1] + sw[2]);
            regions.region2Start = 576;
        } else if (gc.blockType != 0) {
            regions.region1Start = 0;
            for (int sfb = 0; sfb < 8; ++sfb)
                regions.region1Start += lw[sfb];
            regions.region2Start = 576;
        } else {
            int r1 = 0, r2 = 0;
            // Region 0 spans region0Count + 1 long bands and region 1 the next region1Count + 1,
            // capped at the 22 bands. Example: counts 7 and 2 put the boundaries after bands 8 and
            // 11.
            for (int s = 0; s < std::min(gc.region0Count + 1, 22); ++s)
                r1 += lw[s];
            for (int s = 0; s < std::min(gc.region0Count + gc.region1Count + 2, 22); ++s)
                r2 += lw[s];
            regions.region1Start = r1;
            regions.region2Start = r2;
        }
        regions.count1Table = gc.count1Table;
        const size_t end = pos + gc.part23Length;
        nonzero[ch] = DecodeSpectrum(br, end, regions, xr[ch]);
        Requantise(gc, ch);
        pos = end;
    }
    // Stereo processing runs only for joint stereo, after both channels are requantised and before
    // either is transformed, because it mixes the two.
    if (f.channels == 2 && f.header.mode == 1) Stereo(f, si.gr[gr][1]);
    for (int ch = 0; ch < f.channels; ++ch)
        Hybrid(f, si.gr[gr][ch], ch, gr, out);
}

// A granule without coded values: the overlap of the one before plays out and is cleared.
void Layer3::Impl::SilentGranule(const FrameInfo& f, int gr, SubbandSamples* out) {
    // A zeroed block type 0 sends every sub-band through the long-window path.
    GranuleChannel normal{};
    for (int ch = 0; ch < f.channels; ++ch) {
        std::memset(xr[ch], 0, sizeof xr[ch]);
        nonzero[ch] = 0;
        Hybrid(f, normal, ch, gr, out);
    }
}

// Reset zeroes overlap and saved scale factors, which new Impl leaves indeterminate.
Layer3::Layer3() : impl_(new Impl) {
    impl_->Reset();
}
Layer3::~Layer3() {
    delete impl_;
}
void Layer3::Reset() {
    impl_->Reset();
}

int Layer3::Decode(const FrameInfo& f, const uint8_t* data, size_t size, SubbandSamples* out,
                   bool* incomplete) {
    Impl& s = *impl_;
    if (incomplete) *incomplete = false;
    const int sideBytes = SideInfoBytes(f);
    // Too short for side information: no slots, and the reservoir is dropped because the next
    // frame cannot trust it.
    if (size < size_t(sideBytes)) {
        s.reservoirSize = 0;
        return 0;
    }
    SideInfo si{};
    // Side information is read from its own byte range, so it can never run into the main data.
    BitReader sbr(data, sideBytes);
    const bool valid = ReadSideInfo(f, sbr, &si);
    const uint8_t* frameMain = data + sideBytes;
    const int frameMainSize = std::min<int>(int(size) - sideBytes, kMaxFrameMain);
    int codedBits = 0;
    for (int gr = 0; gr < (f.mpeg1 ? 2 : 1); ++gr)
        for (int ch = 0; ch < f.channels; ++ch)
            codedBits += si.gr[gr][ch].part23Length;
    // The coded bits of all granules must fit in the bytes reached back into plus this frame's
    // main data.
    if (!valid || codedBits > (si.mainDataBegin + frameMainSize) * 8) {
        // A broken frame: its data cannot be trusted, nor can the reservoir it points into.
        s.Reset();
        return -1;
    }
    // Example: a main-data-begin of 300 with 200 bytes kept means the frame's data began before
    // the first frame that was kept.
    const bool available = si.mainDataBegin <= s.reservoirSize;
    const int begin = available ? si.mainDataBegin : 0;
    // The main data starts begin bytes before the end of the reservoir, followed by this frame's
    // own part.
    std::memcpy(s.mainData, s.reservoir + s.reservoirSize - begin, begin);
    std::memcpy(s.mainData + begin, frameMain, frameMainSize);
    const int mainSize = begin + frameMainSize;
    std::memset(s.mainData + mainSize, 0, kPadding);
    const int granules = f.mpeg1 ? 2 : 1;
    if (!available) {
        // The data this frame needs lies in frames we never saw (the stream was cut, or we
        // started after a seek): keep its bytes for the next. The frame still lasts its time,
        // so the stream keeps its length: what the filter bank still holds fades out.
        std::memmove(s.mainData, s.reservoir, s.reservoirSize);
        std::memcpy(s.mainData + s.reservoirSize, frameMain, frameMainSize);
        s.KeepReservoir(s.mainData, s.reservoirSize + frameMainSize);
        for (int gr = 0; gr < granules; ++gr)
            s.SilentGranule(f, gr, out);
        if (incomplete) *incomplete = true;
        return granules * 18;
    }
    if (incomplete) *incomplete = false;
    MainDataReader br(s.mainData, mainSize);
    size_t pos = 0;
    for (int gr = 0; gr < granules; ++gr)
        s.DecodeGranule(f, si, gr, br, pos, out);
    // Bytes this frame did not use, including any beyond its coded bits, remain for later frames
    // to point back into.
    s.KeepReservoir(s.mainData, mainSize);
    return granules * 18;
}

} // namespace vek::mp3::detail
